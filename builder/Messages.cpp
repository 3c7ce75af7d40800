/*
 * Turns language text into a table of messages indexed by number, both for the English text
 * compiled in and for text handed in by a caller. ParseLanguageText walks the text line by line,
 * trims each line, checks its number and stores the unescaped body in that slot. A bad line is
 * reported and skipped, so one pass collects the errors of the whole text. FormatFields works
 * apart from the parser and reduces a message to its field letters.
 */
#include "builder/Messages.h"

#include <cctype>
#include <cstdlib>

namespace builder {
namespace {

// The English table lives in a data file of its own; the file is wrapped in
// raw-string markers so that it is compiled into the builder as it is.
const char kEnglishText[] =
#include "builder/messages/en.txt"
    ;

// The same file read from disk still shows these wrapper lines, so the parser skips them; in the
// compiled literal they are C++ syntax and not part of the text.
constexpr char kOpenMarker[] = "R\"MESSAGES(";
constexpr char kCloseMarker[] = ")MESSAGES\"";

// A line break becomes CR LF. An unknown escape such as "\q" and a lone backslash at the end keep
// their backslash.
std::string Unescape(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    char next = raw[++i];
    switch (next) {
      case 'n': out += "\r\n"; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += next; break;
    }
  }
  return out;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

}  // namespace

// The letters come back in order of appearance: "%s: %-5d%%" gives "sd", since digits, '-' and '.'
// are skipped and "%%" is stepped over as a pair.
std::string FormatFields(const std::string& text) {
  std::string fields;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    if (text[j] == '%') {
      i = j;
      continue;
    }
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '-' || text[j] == '.')) ++j;
    if (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) {
      fields += text[j];
      i = j;
    }
  }
  return fields;
}

bool ParseLanguageText(const std::string& file, const std::string& text, ProjectLanguage& language,
                       Diagnostics& diagnostics) {
  bool ok = true;
  std::vector<bool> seen;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = TrimRight(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#' || line == kOpenMarker || line == kCloseMarker) continue;
    if (line.rfind("language:", 0) == 0) {
      std::string name = line.substr(9);
      size_t first = name.find_first_not_of(" \t");
      language.Name = first == std::string::npos ? "" : name.substr(first);
      continue;
    }
    size_t colon = line.find(':');
    // At most five digits can stand before the colon, so atoi sees 99999 at the largest and cannot
    // overflow.
    bool numeric = colon != std::string::npos && colon > 0 && colon <= 5;
    for (size_t i = 0; numeric && i < colon; ++i) numeric = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (!numeric) {
      diagnostics.Error(file, lineNumber, "expected \"number: text\" or \"language: name\"");
      ok = false;
      continue;
    }
    int number = std::atoi(line.substr(0, colon).c_str());
    if (number >= kMessageCount) {
      diagnostics.Error(file, lineNumber,
                        "message number " + std::to_string(number) + " is not used; expected 0 to " +
                            std::to_string(kMessageCount - 1));
      ok = false;
      continue;
    }
    if (static_cast<int>(seen.size()) <= number) seen.resize(number + 1, false);
    if (seen[number]) {
      diagnostics.Error(file, lineNumber, "message " + std::to_string(number) + " is given twice");
      ok = false;
      continue;
    }
    seen[number] = true;
    std::string body = line.substr(colon + 1);
    // Just one space is the separator; further leading spaces belong to the message.
    if (!body.empty() && body[0] == ' ') body.erase(0, 1);
    if (static_cast<int>(language.Messages.size()) < kMessageCount) language.Messages.resize(kMessageCount);
    language.Messages[number] = Unescape(body);
  }
  // Even a text without one valid message leaves a table of full size.
  if (static_cast<int>(language.Messages.size()) < kMessageCount) language.Messages.resize(kMessageCount);
  if (language.Name.empty()) {
    diagnostics.Error(file, 0, "missing \"language: name\" line");
    ok = false;
  }
  return ok;
}

ProjectLanguage EnglishMessages() {
  ProjectLanguage english;
  Diagnostics ignored;
  ParseLanguageText("en.txt", kEnglishText, english, ignored);
  return english;
}

}  // namespace builder
