#include "installer/CommandLine.h"

#include <cstring>

#include "core/MarkedText.h"

namespace sea {
namespace {

// How an option text is compared with the remainder of an atom.
enum class Match { Exact, Prefix };

enum class Option { Automatic, InstallDir, DisplayName, Uninstall, RunAfter, Batch1, Batch2, Batch3, Minimised };

struct OptionRow {
  const char* text;
  Match match;
  Option option;
};

// Compared in this order; the first row that matches wins. "U" is a prefix
// match, so any remainder that begins with U selects the uninstaller.
constexpr OptionRow kOptions[] = {
    {"A", Match::Exact, Option::Automatic},
    {"D:", Match::Prefix, Option::InstallDir},
    {"N:", Match::Prefix, Option::DisplayName},
    {"U", Match::Prefix, Option::Uninstall},
    {"R:\"", Match::Prefix, Option::RunAfter},
    {"B1:\"", Match::Prefix, Option::Batch1},
    {"B2:\"", Match::Prefix, Option::Batch2},
    {"B3:\"", Match::Prefix, Option::Batch3},
    {"MIN", Match::Exact, Option::Minimised},
};

bool Matches(const lk::String& remainder, const OptionRow& row) {
  return row.match == Match::Exact ? remainder.EqualsIgnoreCase(row.text)
                                   : remainder.BeginsWith(row.text, true);
}

// Replaces every occurrence of `from` by `to`, scanning left to right and
// never rescanning inserted text.
void ReplaceEvery(lk::String& text, const char* from, const char* to) {
  const int32_t fromLength = static_cast<int32_t>(std::strlen(from));
  const int32_t toLength = static_cast<int32_t>(std::strlen(to));
  lk::String result;
  const char* data = text.c_str();
  const int32_t length = text.Length();
  bool changed = false;
  for (int32_t i = 0; i < length;) {
    if (i + fromLength <= length && std::memcmp(data + i, from, fromLength) == 0) {
      result.Append(to, toLength);
      i += fromLength;
      changed = true;
    } else {
      result.AppendByte(static_cast<uint8_t>(data[i]));
      ++i;
    }
  }
  if (changed) text.Swap(result);
}

// Values of /r and the batch options carry their opening quote in the option
// text, so only the closing one is left to remove.
lk::String QuotedOptionValue(const lk::String& value, bool batch) {
  lk::String result(value);
  if (result.EndsWith('"')) result.RemoveLast(1);
  result.ReplaceByte('`', '"');
  if (batch) ReplaceEvery(result, "~~", "\r\n");
  return result;
}

void Apply(Option option, const lk::String& value, CommandLineOptions& options) {
  switch (option) {
    case Option::Automatic:
      options.AutomaticMode = true;
      break;
    case Option::InstallDir:
      options.InstallDir = value;
      RemoveEnclosingQuotes(options.InstallDir);
      break;
    case Option::DisplayName:
      options.DisplayName = value;
      RemoveEnclosingQuotes(options.DisplayName);
      break;
    case Option::Uninstall:
      options.UninstallMode = true;
      // Without a colon the name stays as it was: "/uninstall:x" is "U" with
      // the value "ninstall:x", not a name.
      if (value.BeginsWith(':')) {
        options.UninstallName.Assign(value.c_str() + 1, value.Length() - 1);
        RemoveEnclosingQuotes(options.UninstallName);
      }
      break;
    case Option::RunAfter:
      options.RunAfter = QuotedOptionValue(value, false);
      break;
    case Option::Batch1:
      options.ExtraBatch1 = QuotedOptionValue(value, true);
      break;
    case Option::Batch2:
      options.ExtraBatch2 = QuotedOptionValue(value, true);
      break;
    case Option::Batch3:
      options.ExtraBatch3 = QuotedOptionValue(value, true);
      break;
    case Option::Minimised:
      options.MinimisedStart = true;
      break;
  }
}

}  // namespace

bool NextCommandLineAtom(const char* text, int32_t& pos, lk::String& atom) {
  atom.Clear();
  if (text == nullptr) return false;
  while (text[pos] != '\0' && lk::IsWhiteSpace(static_cast<uint8_t>(text[pos]))) ++pos;
  while (text[pos] != '\0') {
    const char c = text[pos];
    if (c == '"') {
      // The quoted section runs to the next quote that is not doubled; an
      // unterminated section runs to the end and is closed here.
      atom.AppendChar('"');
      ++pos;
      while (text[pos] != '\0') {
        if (text[pos] == '"') {
          if (text[pos + 1] == '"') {
            atom.AppendChar('"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        atom.AppendChar(text[pos]);
        ++pos;
      }
      atom.AppendChar('"');
      continue;
    }
    ++pos;
    if (lk::IsWhiteSpace(static_cast<uint8_t>(c))) break;
    atom.AppendChar(c);
  }
  return !atom.IsEmpty();
}

std::vector<lk::String> SplitCommandLineAtoms(const char* text) {
  std::vector<lk::String> atoms;
  int32_t pos = 0;
  lk::String atom;
  while (static_cast<int>(atoms.size()) < kMaxCommandLineAtoms && NextCommandLineAtom(text, pos, atom)) {
    atoms.push_back(atom);
  }
  return atoms;
}

void RemoveEnclosingQuotes(lk::String& value) {
  if (value.Length() >= 2 && value.BeginsWith('"') && value.EndsWith('"')) {
    value.RemoveLast(1);
    value.RemoveFirst(1);
  }
}

bool ParseCommandLine(const char* text, CommandLineOptions& options, lk::String& reason) {
  reason.Clear();
  for (const lk::String& atom : SplitCommandLineAtoms(text)) {
    if (!atom.BeginsWith('/') && !atom.BeginsWith('-')) {
      reason = lk::String(kUnexpectedParameter) + atom;
      return false;
    }
    const lk::String remainder(atom.c_str() + 1, atom.Length() - 1);
    if (remainder.IsEmpty()) continue;  // a lone "/" or "-"
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions) {
      if (Matches(remainder, row)) {
        found = &row;
        break;
      }
    }
    if (found == nullptr) {
      reason = lk::String(kIllegalAtom) + atom;
      return false;
    }
    const int32_t textLength = static_cast<int32_t>(std::strlen(found->text));
    const lk::String value(remainder.c_str() + textLength, remainder.Length() - textLength);
    Apply(found->option, value, options);
  }
  return true;
}

const uint16_t* SkipProgramName(const uint16_t* commandLine) {
  if (commandLine == nullptr) return nullptr;
  const uint16_t* p = commandLine;
  bool quoted = false;
  while (*p > ' ' || (*p != 0 && quoted)) {
    if (*p == '"') quoted = !quoted;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

namespace {

// A value split from the UTF-8 form of the command line, in its narrow form.
void ToNarrowForm(lk::String& value) {
  if (value.IsEmpty()) return;
  const lk::String wide = lk::Utf8ToWide(value.c_str(), value.Length());
  lk::String narrow = lk::WideToMarked(wide);
  value.Swap(narrow);
}

}  // namespace

bool ParseWideCommandLine(const uint16_t* commandLine, CommandLineOptions& options, lk::String& reason) {
  const uint16_t* arguments = SkipProgramName(commandLine);
  // UTF-8 keeps every ASCII character as its own byte and never produces one
  // from another character, so the narrow grammar splits it exactly as the
  // UTF-16 text reads.
  const lk::String utf8 = arguments != nullptr ? lk::WideToUtf8(arguments) : lk::String();
  CommandLineOptions parsed;
  const bool accepted = ParseCommandLine(utf8.c_str(), parsed, reason);
  for (lk::String* value : {&parsed.InstallDir, &parsed.DisplayName, &parsed.UninstallName, &parsed.RunAfter,
                            &parsed.ExtraBatch1, &parsed.ExtraBatch2, &parsed.ExtraBatch3}) {
    ToNarrowForm(*value);
  }
  ToNarrowForm(reason);
  options = parsed;
  return accepted;
}

lk::String UsageText(const char* reason, const char* programName) {
  return lk::String::Formatted(
      "%s\r\n\r\nUsage:\r\n%s [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] "
      "[/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
      "/a                  \tAutomatic mode.\r\n"
      "/d:\"dir\"        \tOverride installation directory.\r\n"
      "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      "/n:\"name\"\tOverride product name.\r\n"
      "/u:\"name\"\tUninstall product by name.\r\n"
      "/r:\"program\"\tRun the specified program after a successful installation.",
      reason != nullptr ? reason : "", programName != nullptr ? programName : "");
}

lk::String FileNameOfPath(const char* path) {
  if (path == nullptr) return lk::String();
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return lk::String(name);
}

}  // namespace sea
