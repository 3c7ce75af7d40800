// brisolt-build: turns a project file into one setup executable, and reads
// built installers back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/BuildReport.h"
#include "builder/Diagnostics.h"
#include "builder/Inspect.h"
#include "builder/OutputChecks.h"
#include "builder/PayloadWriter.h"
#include "builder/Project.h"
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
    "  --version              print the builder's version and the engine version it writes for\n"
    "\n"
    "Run 'brisolt-build <command> --help' for the arguments of a command.\n";

constexpr char kBuildUsage[] =
    "Usage: brisolt-build build <project.toml> [options]\n"
    "\n"
    "  -o, --output <file>    the setup executable to write (default: setup.exe\n"
    "                         next to the project file)\n"
    "  --engine <file>        the engine executable (default: brisolt-engine.exe\n"
    "                         next to brisolt-build)\n"
    "  --block-size <bytes>   archive block size, 4096 to 67108864 (default: the\n"
    "                         project's [build] block_size, else 8388608 at the\n"
    "                         fast level and 67108864 at the maximal one)\n"
    "  --level <fast|max>     compression level (default fast)\n"
    "  --threads <n>          compression threads, 1 to 256 (default: one per\n"
    "                         core); memory grows with threads times block size\n"
    "  -q, --quiet            no progress and no summary line (errors and warnings\n"
    "                         are still printed)\n"
    "\n"
    "On a terminal, progress goes to stderr while the build runs; the summary\n"
    "line (entries, input bytes, installer bytes, ratio, time) goes to stdout.\n"
    "SOURCE_DATE_EPOCH, when set, caps every time stamp for reproducible output.\n"
    "Errors are reported as file:line: error: message; no output is left behind.\n";

constexpr char kInspectUsage[] =
    "Usage: brisolt-build inspect <setup.exe>\n"
    "\n"
    "Prints the payload header, a summary of the configuration and the entry\n"
    "list, and verifies every checksum. Exit code 0 when the installer is sound.\n";

// Looks at every argument from `from` on before any is parsed, so help is shown even when other
// arguments are wrong.
bool WantsHelp(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// Reads the whole file into memory as raw bytes. An empty file is a success with an empty `out`;
// false means that it could not be opened or that reading failed.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// On Linux /proc/self/exe links to the running program, so the engine is found beside it whatever
// the current folder. If the link cannot be read, the bare name is used, relative to the current
// folder.
std::string DefaultEngine() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "brisolt-engine.exe";
  return (self.parent_path() / "brisolt-engine.exe").string();
}

int64_t ModificationTime(const std::string& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The epoch of file_clock depends on the library, so the time is converted to the system clock
  // before seconds are counted. A file whose time cannot be read gives 0.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
}

// The exit code also picks the stream: requested help goes to stdout, where it can be piped, and
// help after a mistake goes to stderr.
int Usage(const char* text, int code) {
  std::fputs(text, code == 0 ? stdout : stderr);
  return code;
}

// Parses the arguments, reads the project, applies the overrides, checks the engine and output
// path, and only then writes. Argument mistakes return at once, while later problems are collected
// in `diagnostics` and printed together. The result is the exit code, 0 or 1.
int RunBuild(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) return Usage(kBuildUsage, 0);
  std::string projectPath, output, engine = DefaultEngine(), level;
  // Zero, here and in `threads`, and an empty `level` mean that the option was not given; the
  // range checks below refuse a typed 0.
  long long blockSize = 0;
  bool quiet = false;
  long long threads = 0;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and advances the loop's `i`, so the value is not parsed again as an
    // option. It ends the program when nothing follows.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "brisolt-build: error: %s needs a value\n", name);
        std::exit(1);
      }
      return argv[++i];
    };
    if (arg == "-o" || arg == "--output") {
      output = value("--output");
    } else if (arg == "--threads") {
      char* end = nullptr;
      const char* text = value("--threads");
      threads = std::strtoll(text, &end, 10);
      // `end` must reach the end of the text, so "4x" is refused. An empty text parses as 0 and a
      // huge number saturates, and the range test catches both.
      if (*end != '\0' || threads < 1 || threads > 256) {
        std::fprintf(stderr, "brisolt-build: error: --threads must be 1 to 256, not '%s'\n", text);
        return 1;
      }
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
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

  // steady_clock keeps the reported duration right when the system time is changed during a build.
  const auto started = std::chrono::steady_clock::now();
  builder::Diagnostics diagnostics;
  builder::Project project = builder::ReadProject(projectPath, diagnostics);
  // The overrides come after ReadProject, so the command line wins over the project file; the
  // earlier range check lets the value fit in 32 bits.
  if (blockSize > 0) project.BlockSize = static_cast<int32_t>(blockSize);
  if (!level.empty()) project.MaxLevel = level == "max";
  project.Threads = static_cast<int>(threads);
  // An empty variable counts as unset. A bad value becomes a diagnostic, so it is shown along with
  // the project's own errors.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (*end != '\0' || seconds < 0) {
      diagnostics.Error("SOURCE_DATE_EPOCH", 0, "must be a number of seconds, not '" + std::string(epoch) + "'");
    } else {
      project.TimeStamp = seconds;
    }
  }
  // BaseDir is known only once the project has been read, so the default path cannot be set
  // earlier.
  if (output.empty()) output = (fs::path(project.BaseDir) / "setup.exe").string();

  std::vector<uint8_t> engineBytes;
  // Each step runs only if there are no errors so far, so the image check never sees an engine
  // that could not be read. The temporary file is opened after all of them.
  if (!diagnostics.HasErrors() && !ReadFile(engine, engineBytes)) diagnostics.Error(engine, 0, "cannot read the engine executable");
  if (!diagnostics.HasErrors()) builder::CheckEngineImage(engine, engineBytes, diagnostics);
  if (!diagnostics.HasErrors()) builder::CheckOutputPath(output, project, engine, diagnostics);
  if (diagnostics.HasErrors()) {
    diagnostics.Print();
    return 1;
  }

  // Written under a temporary name and renamed at the end, so a failed or
  // interrupted build never leaves a half-written installer behind.
  const std::string temporary = output + ".partial";
  builder::FileSink sink;
  builder::BuiltInstaller built;
  bool built_ok = sink.Open(temporary);
  if (!built_ok) diagnostics.Error(output, 0, "cannot write the output file");
  builder::ProgressLine progressLine(!quiet && builder::IsTerminal(stderr), static_cast<int>(project.Files.size()));
  // Kept in a local because BuildInstallerTo receives its address; it must live until that call
  // returns. With progress off the call gets null instead.
  const builder::BuildProgress progress = progressLine.Callback();
  if (built_ok)
    built_ok = BuildInstallerTo(project, engineBytes, ModificationTime(engine), sink, built, diagnostics,
                                progressLine.Enabled() ? &progress : nullptr);
  progressLine.Finish();
  // Closing can fail too, so the build counts as done only after it, and the rename must wait for
  // it.
  if (built_ok && !sink.Close()) {
    diagnostics.Error(output, 0, "cannot write the output file");
    built_ok = false;
  }
  std::error_code ec;
  if (built_ok) {
    // The temporary file lies in the same folder as the output, so the rename stays on one file
    // system and replaces an older installer in one step.
    fs::rename(temporary, output, ec);
    if (ec) {
      diagnostics.Error(output, 0, "cannot write the output file");
      built_ok = false;
    }
  }
  // Runs after a failure at any stage, including a failed rename; its own error is ignored since
  // the build has already failed.
  if (!built_ok) fs::remove(temporary, ec);
  diagnostics.Print();
  if (!built_ok || diagnostics.HasErrors()) return 1;
  if (!quiet) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s\n", builder::SummaryLine(output, built, seconds).c_str());
  }
  return 0;
}

int RunInspect(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) return Usage(kInspectUsage, 0);
  if (argc != 3) return Usage(kInspectUsage, 1);
  std::vector<uint8_t> file;
  if (!ReadFile(argv[2], file)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", argv[2]);
    return 1;
  }
  builder::Inspection inspection;
  bool sound = builder::InspectInstaller(file, inspection);
  // The report is printed for a damaged installer as well, so the user sees what was found; only
  // the exit code tells the two apart.
  std::fputs(builder::InspectionReport(inspection).c_str(), stdout);
  return sound ? 0 : 1;
}

int RunOptions(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) {
    std::puts("Usage: brisolt-build options\n\nLists every name of the [options] table with its default.");
    return 0;
  }
  for (int i = 0; i < sea::OptionBitCount(); ++i) {
    const sea::OptionBit& bit = sea::OptionBitTable()[i];
    // The widths are minimums: a longer name shifts its row but is not cut.
    std::printf("%-36s %-5s %s\n", bit.Name, bit.DefaultOn ? "true" : "false", bit.Description);
  }
  return 0;
}

}  // namespace

// Dispatches on the first argument; the commands read theirs from argv[2] on. A missing or unknown
// command prints the usage to stderr and returns 1.
int main(int argc, char** argv) {
  if (argc < 2) return Usage(kUsage, 1);
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") return Usage(kUsage, 0);
  if (command == "--version") {
    std::printf("%s\n", builder::VersionText().c_str());
    return 0;
  }
  if (command == "build") return RunBuild(argc, argv);
  if (command == "inspect") return RunInspect(argc, argv);
  if (command == "options") return RunOptions(argc, argv);
  std::fprintf(stderr, "brisolt-build: error: unknown command '%s'\n", command.c_str());
  return Usage(kUsage, 1);
}
