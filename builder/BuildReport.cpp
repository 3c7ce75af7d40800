/*
 * Formats what the builder shows a person: sizes, a progress line redrawn in place, a closing
 * summary and a version text. The build calls the function from Callback with its counters, which
 * draws the result of Text on stderr; Finish then wipes the line so that later output starts on a
 * clean one. Only the progress line keeps state, namely whether it is drawn and when that last
 * happened.
 */
#include "builder/BuildReport.h"

#include <unistd.h>

#include "installer/PayloadFormat.h"

namespace builder {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

// 12,345,678 is divided twice, giving "12.3 MB". Beyond TB the number simply grows, as there is no
// larger unit.
std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "kB", "MB", "GB", "TB"};
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1000.0 && unit < 4) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ProgressLine::Text(int entriesDone, int entryCount, uint64_t readBytes, uint64_t inputBytes,
                               uint64_t compressedBytes, uint64_t streamBytes) {
  constexpr int kBarWidth = 24;
  // An empty stream counts as complete, which avoids dividing by zero. The bar needs
  // compressedBytes to be at most streamBytes, because the blanks are the width less the filled
  // part.
  const double part = streamBytes == 0 ? 1.0 : static_cast<double>(compressedBytes) / static_cast<double>(streamBytes);
  // The bar rounds while the percentage is cut off: at 199 of 200 bytes all 24 cells are filled
  // beside 99 %.
  const int filled = static_cast<int>(part * kBarWidth + 0.5);
  std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), ' ') + "]";
  char text[160];
  std::snprintf(text, sizeof text, "%s %3d %%  %d/%d files, %s of %s read", bar.c_str(), static_cast<int>(part * 100.0),
                entriesDone, entryCount, SizeText(readBytes).c_str(), SizeText(inputBytes).c_str());
  return text;
}

BuildProgress ProgressLine::Callback() {
  // The function captures this object's address, so the object must neither move nor end while the
  // build can call it.
  return [this](int entriesDone, uint64_t readBytes, uint64_t inputBytes, uint64_t compressedBytes, uint64_t streamBytes) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = compressedBytes >= streamBytes;
    // The first and the final state are drawn regardless of the 100 ms spacing, so the line does
    // not stop short of the end.
    if (drawn_ && !last && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    // The carriage return goes back to the line's start, and the escape sequence clears what a
    // longer earlier text left behind.
    std::fprintf(stderr, "\r%s\033[K",
                 Text(entriesDone, entryCount_, readBytes, inputBytes, compressedBytes, streamBytes).c_str());
    std::fflush(stderr);
    drawn_ = true;
  };
}

void ProgressLine::Finish() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

std::string SummaryLine(const std::string& output, const BuiltInstaller& built, double seconds) {
  char text[320];
  const double ratio =
      built.InputBytes == 0 ? 100.0 : 100.0 * static_cast<double>(built.ArchiveSize) / static_cast<double>(built.InputBytes);
  std::snprintf(text, sizeof text, "%s: %d entries, %s in, archive %s (%.1f %%%s), installer %s, %.1f s", output.c_str(),
                built.EntryCount, SizeText(built.InputBytes).c_str(), SizeText(static_cast<uint64_t>(built.ArchiveSize)).c_str(),
                ratio, built.External ? ", behind the section" : "", SizeText(built.FileSize).c_str(), seconds);
  return text;
}

std::string VersionText() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces AddressSanitizer with a macro and Clang through __has_feature, which is tested
  // in a nested #if because other preprocessors could not parse the call.
  const char* kind = "sanitizer build, for tests";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const char* kind = "sanitizer build, for tests";
#else
  const char* kind = "release build";
#endif
#else
  const char* kind = "release build";
#endif
  return std::string("brisolt-build ") + sea::kEngineVersion + " (writes installers for engine version " +
         sea::kEngineVersion + "; " + kind + ")";
}

}  // namespace builder
