// `brisolt-build build --sign`: Authenticode signatures for the installer
// and its uninstaller, made by osslsigncode.
//
// An uninstaller cut out of a signed installer at run time cannot carry a
// valid signature, so the builder derives that image itself (it does not
// depend on the payload), signs it and stores it in the payload; the engine
// writes the stored image instead of deriving one. Then the installer is
// signed. The password of the PKCS#12 file comes from an environment
// variable or a file, reaches osslsigncode through a pipe or that file, and
// never appears on a command line or in the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/PayloadWriter.h"
#include "builder/Project.h"

namespace builder {

/// Environment variable read for the password when no other source is named.
constexpr char kDefaultPasswordVariable[] = "BRISOLT_SIGN_PASSWORD";
/// Environment variable naming the osslsigncode program (default: from PATH).
constexpr char kSignToolVariable[] = "BRISOLT_OSSLSIGNCODE";

/// How to sign.
struct SignOptions {
  std::string Pkcs12;        ///< the certificate and key (PKCS#12 file)
  std::string PasswordVariable;  ///< environment variable holding the password
  std::string PasswordFile;  ///< file whose first line is the password
  std::string TimestampUrl;  ///< RFC 3161 time-stamp server; empty: no time stamp
  std::string Description;   ///< the program name shown by Windows' consent box
};

/// Checks the options before anything is built: the PKCS#12 file exists and
/// one password source is usable. Problems go to `diagnostics`.
bool CheckSignOptions(SignOptions& options, Diagnostics& diagnostics);

/// Signs the PE file `in` with SHA-256 into `out`. Returns false with
/// `error` set (osslsigncode's own messages are passed through on stderr).
bool SignFile(const SignOptions& options, const std::string& in, const std::string& out, std::string& error);

/// Signs a PE image in memory, through a private temporary folder.
bool SignImage(const SignOptions& options, std::vector<uint8_t>& image, std::string& error);

/// The uninstaller image the engine would derive from any installer built
/// on `engine`: the engine with the payload section appended and removed.
bool DeriveUninstallerImage(const std::vector<uint8_t>& engine, std::vector<uint8_t>& image, std::string& error);

/// The record list that stores a signed uninstaller image (compressed).
bool StoredUninstallerRecords(const std::vector<uint8_t>& signedImage, std::vector<uint8_t>& extras,
                              std::string& error);

/// The first half of `build --sign`: when the project writes an uninstaller
/// without the payload and keeps its archive inside, the uninstaller image
/// is derived, signed and put into `extras` for BuildInstallerTo. Returns
/// false with an error in `diagnostics`.
bool SignedUninstallerRecords(const Project& project, const SignOptions& options, const std::vector<uint8_t>& engine,
                              std::vector<uint8_t>& extras, Diagnostics& diagnostics);

/// The second half: signs the written installer at `path` in place and
/// updates `built.FileSize`.
bool SignWrittenInstaller(const SignOptions& options, const std::string& path, const std::string& projectFile,
                          BuiltInstaller& built, Diagnostics& diagnostics);

}  // namespace builder
