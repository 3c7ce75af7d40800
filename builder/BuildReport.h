// What the builder tells a person while and after it builds: a progress
// line on a terminal, one summary line at the end, and the version.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "builder/PayloadWriter.h"

namespace builder {

/// True when the stream is a terminal.
bool IsTerminal(std::FILE* stream);

/// "12.3 MB" style sizes (powers of 1000, as file managers show them).
std::string SizeText(uint64_t bytes);

/// The progress line: files read, bytes read and compressed, a bar; drawn
/// on stderr at most ten times a second and wiped at the end. Does nothing
/// when disabled.
class ProgressLine {
 public:
  ProgressLine(bool enabled, int entryCount) : enabled_(enabled), entryCount_(entryCount) {}
  bool Enabled() const { return enabled_; }
  /// The callback for BuildInstallerTo; the line is valid while this object is.
  BuildProgress Callback();
  /// Erases the line.
  void Finish();
  /// The text of the line for one state (without the carriage return).
  static std::string Text(int entriesDone, int entryCount, uint64_t readBytes, uint64_t inputBytes,
                          uint64_t compressedBytes, uint64_t streamBytes);

 private:
  bool enabled_;
  bool drawn_ = false;
  int entryCount_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

/// "setup.exe: 12 entries, 301.2 MB in, archive 98.5 MB (32.7 %), installer
/// 98.7 MB, 4.1 s": the archive's share is of the input.
std::string SummaryLine(const std::string& output, const BuiltInstaller& built, double seconds);

/// "brisolt-build 27.0.5 (release build)": the engine version the builder
/// writes payloads for, and whether this is a release or a sanitizer build.
std::string VersionText();

}  // namespace builder
