/*
 * Signs executables by running an external osslsigncode process on files. Two paths lead to
 * SignFile, which builds the arguments for RunSignTool: SignWrittenInstaller signs the finished
 * installer on disk, while SignedUninstallerRecords prepares an uninstaller image in memory, has
 * SignImage sign it through temporary copies and returns it compressed as a payload extra.
 * CheckSignOptions has to accept the options first, because it also fills in the default password
 * variable that SignFile reads. RunSignTool has one form for Windows and one for other systems,
 * which differ in how a password may reach the tool.
 */
#include "builder/Signing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/PeWriter.h"
#include "builder/ProjectAppearance.h"
#include "builder/ResourceSection.h"
#include "core/compress/BlockEncoder.h"
#include "installer/OptionBits.h"
#include "installer/PayloadExtras.h"
#include "installer/PayloadFormat.h"

#ifdef _WIN32
#include "core/win/WinApi.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace builder {
namespace fs = std::filesystem;

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the rest, so the state is tested only afterwards; a file that could not be
  // opened also shows up there as a failure.
  out.close();
  return static_cast<bool>(out);
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string SignTool() {
  const char* tool = std::getenv(kSignToolVariable);
  return tool != nullptr && *tool != '\0' ? tool : "osslsigncode";
}

// A private folder for the unsigned and signed copies; removed with its
// contents when the signing ends.
class ScratchFolder {
 public:
  // Leaves path_ empty when no folder could be made; Ok() reports that, and the destructor then
  // has nothing to remove.
  ScratchFolder() {
    std::error_code ec;
#ifdef _WIN32
    // A fresh name: creating the folder fails when it exists already.
    for (unsigned attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate = fs::temp_directory_path(ec) / ("brisolt-sign-" + std::to_string(::GetCurrentProcessId()) +
                                                                "-" + std::to_string(::GetTickCount() + attempt));
      // create_directory returns false without an error for a folder that exists, so the loop goes
      // on with another name.
      if (!ec && fs::create_directory(candidate, ec) && !ec) path_ = candidate.string();
    }
#else
    std::string pattern = (fs::temp_directory_path(ec) / "brisolt-sign.XXXXXX").string();
    if (!ec && mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed deletion instead of throwing, which would
    // be fatal in a destructor.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  bool Ok() const { return !path_.empty(); }
  std::string Join(const char* name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

#ifdef _WIN32

// One argument quoted the way the C runtime splits a command line:
// backslashes are literal except in front of a quote.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes before a quote become five, which read back as two and a literal quote;
    // before another character they stay two.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// Runs osslsigncode with `arguments`. osslsigncode for Windows reads its
// password from a file it maps, so no pipe can carry it: the password comes
// only from --password-file there (CheckSignOptions).
bool RunSignTool(const std::vector<std::string>& arguments, const std::string* password, std::string& error) {
  if (password != nullptr) {
    error = "the password can only come from a file on Windows";
    return false;
  }
  std::string commandLine;
  for (const std::string& argument : arguments) commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(argument);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nul;  // its success line; the builder's output stays one line
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  const BOOL started =
      ::CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    error = "cannot run " + arguments[0] + " (install osslsigncode for Windows, or name the program in " +
            kSignToolVariable + ")";
    return false;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  // Starts as a failure, so that an exit code that cannot be read does not pass for success.
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (code != 0) {
    error = arguments[0] + " failed to sign (its messages are above)";
    return false;
  }
  return true;
}

#else

// Runs osslsigncode with `arguments`; the password, when given, is written
// into a pipe that the child reads as "/dev/fd/N".
bool RunSignTool(std::vector<std::string> arguments, const std::string* password, std::string& error) {
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // osslsigncode reports success on stdout; the builder's own output stays
  // one line per installer. Its errors still reach stderr.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (password != nullptr) {
    // The ends are made without close-on-exec, so the child inherits the read end under the same
    // number.
    if (pipe(pipeFds) != 0) {
      error = "cannot make a pipe for the password";
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    // The child keeps only the read end; its number is the one it is told.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // With the read end at 3 the child is told /dev/fd/3. The list is this function's own copy, so
    // the caller's keeps the placeholder.
    for (std::string& argument : arguments) {
      if (argument == "@password") argument = "/dev/fd/" + std::to_string(pipeFds[0]);
    }
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of the list, so they are taken only after the placeholder
  // has been replaced.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (password != nullptr) {
    close(pipeFds[0]);
    if (spawned == 0) {
      // One short write fits the pipe's buffer whole; the child reads it in one go.
      const std::string line = *password + "\n";
      if (write(pipeFds[1], line.data(), line.size()) < 0) { /* the child reports the failure */ }
    }
    // The child sees the end of the pipe only when no write end is left open: its own copy went
    // with the addclose action, and this is the other one.
    close(pipeFds[1]);
  }
  if (spawned != 0) {
    error = "cannot run " + arguments[0] + " (install the osslsigncode package, or name the program in " +
            kSignToolVariable + ")";
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = "lost the signing process";
      return false;
    }
  }
  // A child ended by a signal has no exit code and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = arguments[0] + " failed to sign (its messages are above)";
    return false;
  }
  return true;
}

#endif

}  // namespace

// The checks run from the certificate file to the password source and stop at the first error. The
// options are changed as well: outside Windows an unnamed password variable gets the default name,
// which SignFile then looks up.
bool CheckSignOptions(SignOptions& options, Diagnostics& diagnostics) {
  if (options.Pkcs12.empty()) {
    diagnostics.Error("--sign", 0, "needs --pkcs12 <file>, the certificate and key to sign with");
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(options.Pkcs12, ec)) {
    diagnostics.Error(options.Pkcs12, 0, "cannot read the PKCS#12 file");
    return false;
  }
  if (!options.PasswordVariable.empty() && !options.PasswordFile.empty()) {
    diagnostics.Error("--sign", 0, "name either --password-env or --password-file, not both");
    return false;
  }
  if (!options.PasswordFile.empty()) {
    if (!fs::is_regular_file(options.PasswordFile, ec)) {
      diagnostics.Error(options.PasswordFile, 0, "cannot read the password file");
      return false;
    }
    return true;
  }
#ifdef _WIN32
  diagnostics.Error("--sign", 0,
                    "on Windows the PKCS#12 password is read from a file: name it with --password-file "
                    "(osslsigncode for Windows cannot read it from a pipe)");
  return false;
#else
  if (options.PasswordVariable.empty()) options.PasswordVariable = kDefaultPasswordVariable;
  // An unset variable is refused, but one set to an empty text passes, as an empty password.
  if (std::getenv(options.PasswordVariable.c_str()) == nullptr) {
    diagnostics.Error("--sign", 0,
                      "the environment variable " + options.PasswordVariable +
                          " is not set (it holds the PKCS#12 password; --password-file names a file instead)");
    return false;
  }
  return true;
#endif
}

bool SignFile(const SignOptions& options, const std::string& in, const std::string& out, std::string& error) {
  std::vector<std::string> arguments = {SignTool(), "sign", "-pkcs12", options.Pkcs12, "-h", "sha256"};
  std::string password;
  const std::string* passwordPtr = nullptr;
  if (!options.PasswordFile.empty()) {
    arguments.insert(arguments.end(), {"-readpass", options.PasswordFile});
  } else if (const char* value = std::getenv(options.PasswordVariable.c_str()); value != nullptr) {
    password = value;
    passwordPtr = &password;
    // RunSignTool replaces @password by the path of its pipe, so the password itself stays off the
    // command line, where other processes could see it.
    arguments.insert(arguments.end(), {"-readpass", "@password"});
  }
  if (!options.Description.empty()) arguments.insert(arguments.end(), {"-n", options.Description});
  if (!options.TimestampUrl.empty()) arguments.insert(arguments.end(), {"-ts", options.TimestampUrl});
  arguments.insert(arguments.end(), {"-in", in, "-out", out});
  // Empties the builder's own buffer, so that its earlier output does not appear after the tool's
  // messages.
  std::fflush(stdout);
  return RunSignTool(arguments, passwordPtr, error);
}

// Replaces the image by its signed form, going through two files because the tool works on paths.
// A failed signing leaves the unsigned bytes in `image`; the scratch folder's destructor removes
// both copies on return.
bool SignImage(const SignOptions& options, std::vector<uint8_t>& image, std::string& error) {
  ScratchFolder scratch;
  if (!scratch.Ok()) {
    error = "cannot make a temporary folder for signing";
    return false;
  }
  const std::string in = scratch.Join("unsigned.exe"), out = scratch.Join("signed.exe");
  if (!WriteBytes(in, image)) {
    error = "cannot write a temporary copy for signing";
    return false;
  }
  if (!SignFile(options, in, out, error)) return false;
  if (!ReadBytes(out, image)) {
    error = "cannot read the signed copy back";
    return false;
  }
  return true;
}

// Works on a copy of the engine: a payload section is appended, located again and handed to
// BuildUninstallerImage, which derives the image from it.
bool DeriveUninstallerImage(const std::vector<uint8_t>& engine, std::vector<uint8_t>& image, std::string& error) {
  std::vector<uint8_t> installer = engine;
  AppendedSection placed;
  // Removing the section restores the engine's sizes exactly whatever the
  // section held, so one byte stands for any payload.
  if (!AppendSection(installer, sea::kPayloadSectionName, std::vector<uint8_t>(1, 0), placed, error)) return false;
  sea::MemoryByteSource source(installer.data(), static_cast<int64_t>(installer.size()));
  sea::PayloadSection section;
  if (sea::LocatePayloadSection(source, section) != sea::kCorruptNone) {
    error = "the payload section cannot be found again";
    return false;
  }
  lk::String derived;
  int64_t size = 0;
  if (sea::BuildUninstallerImage(source, section, false, 0, true, derived, size) != sea::kCorruptNone) {
    error = "the uninstaller image cannot be derived";
    return false;
  }
  image.assign(derived.Bytes(), derived.Bytes() + derived.Length());
  return true;
}

// Compresses the signed image and wraps it as a single extra record, the form in which a payload
// carries it.
bool StoredUninstallerRecords(const std::vector<uint8_t>& signedImage, std::vector<uint8_t>& extras,
                              std::string& error) {
  std::vector<uint8_t> compressed;
  if (!lk::compress::CompressBlock(signedImage.data(), static_cast<int32_t>(signedImage.size()),
                                   lk::compress::kLevelMax, compressed)) {
    error = "the signed uninstaller cannot be compressed";
    return false;
  }
  // The record only points at the compressed bytes, which therefore have to live until
  // WritePayloadExtras has run.
  const sea::PayloadExtraRecord record{sea::kExtraSignedUninstaller, compressed.data(),
                                       static_cast<int32_t>(compressed.size())};
  const lk::String bytes = sea::WritePayloadExtras(&record, 1);
  extras.assign(bytes.Bytes(), bytes.Bytes() + bytes.Length());
  return true;
}

namespace {

// The engine with the resources the written uninstaller carries: the
// publisher's (version, icon, pictures) that the installer has too, and the
// uninstaller's own icon, which the engine cannot put into a signed image
// without breaking its signature.
bool UninstallerResources(const Project& project, const std::vector<uint8_t>& engine, std::vector<uint8_t>& image,
                          std::string& error) {
  // The appearance goes in first and the uninstaller's icon second, so that the latter replaces
  // whatever icon group 1 held by then. Without an icon of its own the uninstaller keeps the
  // result of the first step.
  image = engine;
  if (!ApplyAppearanceResources(project, image, error)) return false;
  if (project.UninstallerIcon.empty()) return true;
  std::vector<ResourceItem> items;
  if (!ReadResources(image, items, error)) return false;
  if (!SetIconGroup(items, project.UninstallerIcon, error)) {
    error = "uninstaller_icon: " + error;
    return false;
  }
  return StoreResources(image, items, error);
}

}  // namespace

// True with empty `extras` means that there is nothing to sign: the flags ask for no uninstaller
// without payload, or the project uses an external archive. Before false is returned, the error
// has been reported.
bool SignedUninstallerRecords(const Project& project, const SignOptions& options, const std::vector<uint8_t>& engine,
                              std::vector<uint8_t>& extras, Diagnostics& diagnostics) {
  extras.clear();
  const std::string& file = project.ProjectPath;
  const bool storesUninstaller = sea::HasFlag(project.ProductFlags, sea::kUninstaller) &&
                                 sea::HasFlag2(project.ProductFlags2, sea::kUninstallerWithoutPayload);
  if (!storesUninstaller) return true;
  if (project.ExternalArchive) {
    diagnostics.Warning(file, 0, "with external_archive the uninstaller is derived at run time and is not signed");
    return true;
  }
  std::vector<uint8_t> stub, uninstaller;
  std::string error;
  // The steps build on each other and stop at the first failure, whose text is then reported. The
  // resources have to be in place before SignImage, as a later change to them would break the
  // signature, and compression comes last because it packs the signed bytes.
  if (!UninstallerResources(project, engine, stub, error) || !DeriveUninstallerImage(stub, uninstaller, error) || !SignImage(options, uninstaller, error) ||
      !StoredUninstallerRecords(uninstaller, extras, error)) {
    diagnostics.Error(file, 0, "cannot sign the uninstaller: " + error);
    return false;
  }
  return true;
}

// Signs setup.exe into setup.exe.signed beside it and then renames that over the original, so the
// unsigned file stays whole until a finished signed one exists. Being in the same folder, the new
// file can normally be moved without copying.
bool SignWrittenInstaller(const SignOptions& options, const std::string& path, const std::string& projectFile,
                          BuiltInstaller& built, Diagnostics& diagnostics) {
  const std::string signedPath = path + ".signed";
  std::string error;
  std::error_code ec;
  bool ok = SignFile(options, path, signedPath, error);
  if (ok) {
    fs::rename(signedPath, path, ec);
    if (ec) error = "cannot replace the unsigned file with the signed one";
    ok = !ec;
  }
  if (!ok) {
    // Clears away a partly written result; `error` already holds the text to report, so `ec` can
    // be reused.
    fs::remove(signedPath, ec);
    diagnostics.Error(projectFile, 0, "cannot sign the installer: " + error);
    return false;
  }
  // The signature adds to the file, so a size noted before signing no longer holds.
  built.FileSize = fs::file_size(path, ec);
  return true;
}

}  // namespace builder
