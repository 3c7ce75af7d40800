// Feeds arbitrary text to the command-line parser, the own-path rule and the
// message helpers that handle outside text. Checks the invariants that the
// start-up code relies on: at most nineteen atoms, a refusal always names its
// reason, and the safe message formatter never grows beyond what it inserts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/CommandLine.h"
#include "installer/MessageTable.h"
#include "installer/StartupRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // The command line is zero-terminated text; cut at the first zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* line = text.c_str();

  if (sea::SplitCommandLineAtoms(line).size() > static_cast<size_t>(sea::kMaxCommandLineAtoms)) __builtin_trap();

  sea::CommandLineOptions options;
  lk::String reason;
  const bool accepted = sea::ParseCommandLine(line, options, reason);
  if (accepted != reason.IsEmpty()) __builtin_trap();
  if (!accepted && !reason.BeginsWith(sea::kUnexpectedParameter) && !reason.BeginsWith(sea::kIllegalAtom)) {
    __builtin_trap();
  }

  (void)sea::OwnExecutablePath(line, "C:\\setup.exe");
  (void)sea::UsageText(reason.c_str(), "setup.exe");

  const lk::String format(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const lk::String value("VALUE");
  const lk::String formatted = sea::FormatMessageText(format, value);
  // Every conversion is at least two bytes and becomes five.
  if (formatted.Length() > format.Length() * 3 + 5) __builtin_trap();
  (void)sea::NormaliseLineEnds(format);
  return 0;
}
