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

/// Signs a PE image in memory with SHA-256. Returns false with `error` set
/// (osslsigncode's own output is passed through on stderr).
bool SignImage(const SignOptions& options, std::vector<uint8_t>& image, std::string& error);

/// The uninstaller image the engine would derive from any installer built
/// on `engine`: the engine with the payload section appended and removed.
bool DeriveUninstallerImage(const std::vector<uint8_t>& engine, std::vector<uint8_t>& image, std::string& error);

/// The record list that stores a signed uninstaller image (compressed).
bool StoredUninstallerRecords(const std::vector<uint8_t>& signedImage, std::vector<uint8_t>& extras,
                              std::string& error);

/// Builds and signs: the uninstaller image is signed and stored (when the
/// project writes one without payload and the archive is inside), then the
/// installer is built and signed.
bool BuildSignedInstaller(const Project& project, const SignOptions& options, const std::vector<uint8_t>& engine,
                          int64_t engineTime, BuiltInstaller& built, Diagnostics& diagnostics);

}  // namespace builder
