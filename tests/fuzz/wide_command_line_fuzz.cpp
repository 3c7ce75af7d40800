// Feeds arbitrary UTF-16 text (unpaired surrogates included) to the wide
// command-line parser. Checks what the start-up code relies on: a refusal
// names its reason, and no value holds a quote or backslash that the wide
// text did not hold as the same ASCII character (nothing outside ASCII turns
// into one on the way).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MarkedText.h"
#include "installer/CommandLine.h"

namespace {

size_t CountAscii(const uint16_t* text, uint16_t c) {
  size_t n = 0;
  for (; *text != 0; ++text) n += *text == c;
  return n;
}

size_t CountNarrow(const lk::String& value, char c) {
  size_t n = 0;
  for (int32_t i = 0; i < value.Length(); ++i) n += value.c_str()[i] == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint16_t> wide(size / 2 + 1, 0);
  std::memcpy(wide.data(), data, size / 2 * 2);
  // The command line ends at the first zero unit, as GetCommandLineW's does.

  sea::CommandLineOptions options;
  lk::String reason;
  const bool accepted = sea::ParseWideCommandLine(wide.data(), options, reason);
  if (accepted != reason.IsEmpty()) __builtin_trap();
  const lk::String plainReason = lk::MarkedToUtf8(reason);
  if (!accepted && !plainReason.BeginsWith(sea::kUnexpectedParameter) && !plainReason.BeginsWith(sea::kIllegalAtom)) {
    __builtin_trap();
  }

  const uint16_t* arguments = sea::SkipProgramName(wide.data());
  if (arguments < wide.data() || arguments > wide.data() + wide.size()) __builtin_trap();
  const size_t quotes = CountAscii(arguments, '"');
  const size_t backslashes = CountAscii(arguments, '\\');
  // The backtick of /r and the batches stands for a quote, so it counts too.
  const size_t backticks = CountAscii(arguments, '`');
  for (const lk::String* value : {&options.InstallDir, &options.DisplayName, &options.UninstallName,
                                  &options.RunAfter, &options.ExtraBatch1, &options.ExtraBatch2,
                                  &options.ExtraBatch3}) {
    const lk::String utf8 = lk::MarkedToUtf8(*value);
    if (CountNarrow(utf8, '"') > quotes + backticks) __builtin_trap();
    if (CountNarrow(utf8, '\\') > backslashes) __builtin_trap();
  }
  return 0;
}
