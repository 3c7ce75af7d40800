// brisolt-build: turns a project file into one setup executable, and reads
// built installers back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/Inspect.h"
#include "builder/PayloadWriter.h"
#include "builder/Project.h"
#include "builder/SelfLocation.h"
#include "builder/Signing.h"
#include "installer/OptionBits.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: brisolt-build <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  build <project.toml>   build a setup executable from a project file\n"
    "  inspect <setup.exe>    print the payload of a built installer and verify it\n"
    "  options                list the option names of the [options] table\n"
    "\n"
    "Run 'brisolt-build <command> --help' for the arguments of a command.\n";

constexpr char kBuildUsage[] =
    "Usage: brisolt-build build <project.toml> [options]\n"
    "\n"
    "  -o, --output <file>    the setup executable to write (default: setup.exe\n"
    "                         next to the project file)\n"
    "  --engine <file>        the engine executable (default: brisolt-engine.exe\n"
    "                         next to brisolt-build, else in ../lib/brisolt)\n"
    "  --block-size <bytes>   archive block size, 4096 to 33554432 (default: the\n"
    "                         project's [build] block_size, else 8388608 at the\n"
    "                         fast level and 33554432 at the maximal one)\n"
    "  --level <fast|max>     compression level (default fast)\n"
    "  --sign                 sign the installer and its uninstaller (Authenticode,\n"
    "                         SHA-256) with osslsigncode\n"
    "  --pkcs12 <file>        the certificate and private key to sign with\n"
    "  --password-env <name>  environment variable holding the PKCS#12 password\n"
    "                         (default: BRISOLT_SIGN_PASSWORD)\n"
    "  --password-file <file> file whose first line is the PKCS#12 password\n"
    "  --timestamp <url>      RFC 3161 time-stamp server (default: none)\n"
    "\n"
    "SOURCE_DATE_EPOCH, when set, caps every time stamp for reproducible output.\n"
    "Errors are reported as file:line: error: message; no output is left behind.\n";

constexpr char kInspectUsage[] =
    "Usage: brisolt-build inspect <setup.exe> [--uninstaller <file>]\n"
    "\n"
    "Prints the payload header, a summary of the configuration and the entry\n"
    "list, who signed the installer and its stored uninstaller, and verifies\n"
    "every checksum. Exit code 0 when the installer is sound.\n"
    "\n"
    "  --uninstaller <file>   also write the uninstaller executable the engine\n"
    "                         would write from this installer\n";

bool WantsHelp(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string DefaultEngine() { return builder::DefaultEnginePath(); }

int64_t ModificationTime(const std::string& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
}

int Usage(const char* text, int code) {
  std::fputs(text, code == 0 ? stdout : stderr);
  return code;
}

int RunBuild(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) return Usage(kBuildUsage, 0);
  std::string projectPath, output, engine = DefaultEngine(), level;
  long long blockSize = 0;
  bool sign = false;
  builder::SignOptions signing;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "brisolt-build: error: %s needs a value\n", name);
        std::exit(1);
      }
      return argv[++i];
    };
    if (arg == "-o" || arg == "--output") {
      output = value("--output");
    } else if (arg == "--engine") {
      engine = value("--engine");
    } else if (arg == "--block-size") {
      char* end = nullptr;
      const char* text = value("--block-size");
      blockSize = std::strtoll(text, &end, 10);
      if (*end != '\0' || blockSize < builder::kMinBlockSize || blockSize > builder::kMaxBlockSize) {
        std::fprintf(stderr, "brisolt-build: error: --block-size must be %d to %d, not '%s'\n", builder::kMinBlockSize,
                     builder::kMaxBlockSize, text);
        return 1;
      }
    } else if (arg == "--level") {
      level = value("--level");
      if (level != "fast" && level != "max") {
        std::fprintf(stderr, "brisolt-build: error: --level must be 'fast' or 'max', not '%s'\n", level.c_str());
        return 1;
      }
    } else if (arg == "--sign") {
      sign = true;
    } else if (arg == "--pkcs12") {
      signing.Pkcs12 = value("--pkcs12");
    } else if (arg == "--password-env") {
      signing.PasswordVariable = value("--password-env");
    } else if (arg == "--password-file") {
      signing.PasswordFile = value("--password-file");
    } else if (arg == "--timestamp") {
      signing.TimestampUrl = value("--timestamp");
    } else if (arg == "--password" || arg == "--pass") {
      // A password on the command line is visible to every user of the
      // machine through the process list.
      std::fprintf(stderr, "brisolt-build: error: the password is not taken from the command line; use "
                           "--password-env or --password-file\n");
      return 1;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "brisolt-build: error: unknown option '%s'\n", arg.c_str());
      return 1;
    } else if (projectPath.empty()) {
      projectPath = arg;
    } else {
      std::fprintf(stderr, "brisolt-build: error: more than one project file\n");
      return 1;
    }
  }
  if (projectPath.empty()) return Usage(kBuildUsage, 1);

  builder::Diagnostics diagnostics;
  builder::Project project = builder::ReadProject(projectPath, diagnostics);
  if (blockSize > 0) project.BlockSize = static_cast<int32_t>(blockSize);
  if (!level.empty()) project.MaxLevel = level == "max";
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (*end != '\0' || seconds < 0) {
      diagnostics.Error("SOURCE_DATE_EPOCH", 0, "must be a number of seconds, not '" + std::string(epoch) + "'");
    } else {
      project.TimeStamp = seconds;
    }
  }
  if (output.empty()) output = (fs::path(project.BaseDir) / "setup.exe").string();
  if (sign && !diagnostics.HasErrors()) builder::CheckSignOptions(signing, diagnostics);
  signing.Description = project.Name;

  std::vector<uint8_t> engineBytes;
  if (!diagnostics.HasErrors() && !ReadFile(engine, engineBytes)) diagnostics.Error(engine, 0, "cannot read the engine executable");
  builder::BuiltInstaller built;
  if (!diagnostics.HasErrors()) {
    if (sign)
      builder::BuildSignedInstaller(project, signing, engineBytes, ModificationTime(engine), built, diagnostics);
    else
      BuildInstaller(project, engineBytes, ModificationTime(engine), built, diagnostics);
  }
  diagnostics.Print();
  if (diagnostics.HasErrors()) return 1;

  // Written under a temporary name and renamed at the end, so a failed or
  // interrupted build never leaves a half-written installer behind.
  std::string temporary = output + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(built.Image.data()), static_cast<std::streamsize>(built.Image.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      std::fprintf(stderr, "%s: error: cannot write the output file\n", output.c_str());
      return 1;
    }
  }
  std::error_code ec;
  fs::rename(temporary, output, ec);
  if (ec) {
    fs::remove(temporary, ec);
    std::fprintf(stderr, "%s: error: cannot write the output file\n", output.c_str());
    return 1;
  }
  std::printf("%s: %d entries, %zu bytes\n", output.c_str(), built.EntryCount, built.Image.size());
  return 0;
}

int RunInspect(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) return Usage(kInspectUsage, 0);
  std::string uninstallerOut;
  if (argc == 5 && std::strcmp(argv[3], "--uninstaller") == 0) {
    uninstallerOut = argv[4];
  } else if (argc != 3) {
    return Usage(kInspectUsage, 1);
  }
  std::vector<uint8_t> file;
  if (!ReadFile(argv[2], file)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", argv[2]);
    return 1;
  }
  builder::Inspection inspection;
  bool sound = builder::InspectInstaller(file, inspection);
  std::fputs(builder::InspectionReport(inspection).c_str(), stdout);
  if (sound && !uninstallerOut.empty()) {
    std::ofstream out(uninstallerOut, std::ios::binary | std::ios::trunc);
    const std::vector<uint8_t>& image = inspection.UninstallerImage;
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", uninstallerOut.c_str());
      return 1;
    }
  }
  return sound ? 0 : 1;
}

int RunOptions(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) {
    std::puts("Usage: brisolt-build options\n\nLists every name of the [options] table with its default.");
    return 0;
  }
  for (int i = 0; i < sea::OptionBitCount(); ++i) {
    const sea::OptionBit& bit = sea::OptionBitTable()[i];
    std::printf("%-36s %-5s %s\n", bit.Name, bit.DefaultOn ? "true" : "false", bit.Description);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(kUsage, 1);
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") return Usage(kUsage, 0);
  if (command == "build") return RunBuild(argc, argv);
  if (command == "inspect") return RunInspect(argc, argv);
  if (command == "options") return RunOptions(argc, argv);
  std::fprintf(stderr, "brisolt-build: error: unknown command '%s'\n", command.c_str());
  return Usage(kUsage, 1);
}
