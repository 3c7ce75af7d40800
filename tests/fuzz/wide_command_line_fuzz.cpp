// Feeds arbitrary UTF-16 text (unpaired surrogates included) to the wide
// command-line parser. Checks what the start-up code relies on: a refusal
// names its reason, and characters outside ASCII never change how the line
// is split: the line with every such unit replaced by "x" parses the same
// way, value for value (nothing turns into a quote, a space or a backslash).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MarkedText.h"
#include "installer/CommandLine.h"

namespace {

// A value's UTF-8 with every character outside ASCII as one "x" per UTF-16
// unit it takes.
lk::String Flattened(const lk::String& value) {
  const lk::String utf8 = lk::MarkedToUtf8(value);
  lk::String out;
  for (int32_t i = 0; i < utf8.Length(); ++i) {
    const uint8_t c = utf8.Bytes()[i];
    if (c < 0x80) {
      out.AppendChar(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {
      out.Append(c >= 0xF0 ? "xx" : "x");
    }
  }
  return out;
}

void Parse(const std::vector<uint16_t>& line, sea::CommandLineOptions& options, lk::String& reason, bool& accepted) {
  accepted = sea::ParseWideCommandLine(line.data(), options, reason);
  if (accepted != reason.IsEmpty()) __builtin_trap();
  const lk::String plain = lk::MarkedToUtf8(reason);
  if (!accepted && !plain.BeginsWith(sea::kUnexpectedParameter) && !plain.BeginsWith(sea::kIllegalAtom))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint16_t> wide(size / 2 + 1, 0);
  std::memcpy(wide.data(), data, size / 2 * 2);
  // The command line ends at the first zero unit, as GetCommandLineW's does.
  std::vector<uint16_t> ascii(wide);
  for (uint16_t& unit : ascii)
    if (unit >= 0x80) unit = 'x';

  sea::CommandLineOptions options, plainOptions;
  lk::String reason, plainReason;
  bool accepted = false, plainAccepted = false;
  Parse(wide, options, reason, accepted);
  Parse(ascii, plainOptions, plainReason, plainAccepted);
  if (accepted != plainAccepted) __builtin_trap();
  if (!(Flattened(reason) == Flattened(plainReason))) __builtin_trap();

  const uint16_t* arguments = sea::SkipProgramName(wide.data());
  if (arguments - wide.data() != sea::SkipProgramName(ascii.data()) - ascii.data()) __builtin_trap();
  const lk::String* values[] = {&options.InstallDir,  &options.DisplayName, &options.UninstallName, &options.RunAfter,
                                &options.ExtraBatch1, &options.ExtraBatch2, &options.ExtraBatch3};
  const lk::String* plainValues[] = {&plainOptions.InstallDir,  &plainOptions.DisplayName, &plainOptions.UninstallName,
                                     &plainOptions.RunAfter,    &plainOptions.ExtraBatch1, &plainOptions.ExtraBatch2,
                                     &plainOptions.ExtraBatch3};
  for (size_t i = 0; i < 7; ++i)
    if (!(Flattened(*values[i]) == Flattened(*plainValues[i]))) __builtin_trap();
  if (options.AutomaticMode != plainOptions.AutomaticMode || options.UninstallMode != plainOptions.UninstallMode)
    __builtin_trap();
  return 0;
}
