#include "installer/MessageTable.h"

#include <cstring>
#include <utility>

#include "core/MarkedText.h"

namespace sea {
namespace {

struct Macro {
  const char* name;
  lk::String (MessageMacroSource::*value)() const;
};

// Applied in this order: a value inserted by an earlier macro is itself
// subject to the later ones.
constexpr Macro kMacros[] = {
    {"<product>", &MessageMacroSource::ProductName},
    {"<description>", &MessageMacroSource::Description},
    {"<os>", &MessageMacroSource::OsName},
};

// Replaces every occurrence of a byte pattern, left to right, without
// rescanning inserted text. `unit` is the alignment of a match: 2 keeps UTF-16
// matches on unit boundaries.
// The replacement is asked for only when the pattern occurs.
template <typename ValueFn>
void ReplacePattern(lk::String& text, const lk::String& from, ValueFn value, int32_t unit) {
  const int32_t fromLength = from.Length();
  if (fromLength == 0 || text.Length() < fromLength) return;
  const char* data = text.c_str();
  const int32_t length = text.Length();
  lk::String result;
  bool changed = false;
  lk::String to;
  int32_t copied = 0;
  for (int32_t i = 0; i + fromLength <= length;) {
    if (std::memcmp(data + i, from.c_str(), fromLength) == 0) {
      if (!changed) to = value();
      result.Append(data + copied, i - copied);
      result.Append(to);
      i += fromLength;
      copied = i;
      changed = true;
    } else {
      i += unit;
    }
  }
  if (!changed) return;
  result.Append(data + copied, length - copied);
  text.Swap(result);
}

lk::String& EmptyText() {
  // Handed out by reference for missing messages; callers must not keep edits.
  static lk::String empty;
  empty.Clear();
  return empty;
}

// ANSI and marked UTF-8 never mix in one text: a marked value turns the text
// into marked form, and a value goes into a marked text as UTF-8 without its
// own marker. Called once a value is known to go into the text.
void MatchTextForms(lk::String& text, lk::String& value) {
  if (lk::IsMarkedText(value) && !lk::IsMarkedText(text)) text = lk::ToMarkedUtf8(text);
  if (lk::IsMarkedText(text) && lk::IsMarkedText(value)) value = lk::MarkedToUtf8(value);
}

}  // namespace

lk::String NormaliseLineEnds(const lk::String& text) {
  const char* data = text.c_str();
  const int32_t length = text.Length();
  if (text.FindFirstOf("\r\n") < 0) return text;
  lk::String result;
  for (int32_t i = 0; i < length; ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      // A two-byte pair in either order is one line end.
      const char other = c == '\r' ? '\n' : '\r';
      if (i + 1 < length && data[i + 1] == other) ++i;
      result.Append("\r\n", 2);
    } else {
      result.AppendByte(static_cast<uint8_t>(c));
    }
  }
  return result;
}

lk::String FormatMessageText(const lk::String& formatText, const lk::String& valueText) {
  lk::String format(formatText);
  lk::String value(valueText);
  if (format.FindByte('%') >= 0) MatchTextForms(format, value);
  const char* data = format.c_str();
  const int32_t length = format.Length();
  lk::String result;
  for (int32_t i = 0; i < length; ++i) {
    if (data[i] != '%') {
      result.AppendByte(static_cast<uint8_t>(data[i]));
      continue;
    }
    if (i + 1 < length && data[i + 1] == '%') {
      result.AppendChar('%');
      ++i;
      continue;
    }
    // Flags, width, precision and length letters, then the conversion letter.
    int32_t end = i + 1;
    while (end < length && std::strchr("-+ #0123456789.lhI", data[end]) != nullptr && data[end] != '\0') ++end;
    const bool conversion = end < length && std::strchr("diuxXsScCeEfgGp", data[end]) != nullptr && data[end] != '\0';
    if (!conversion) {
      result.AppendChar('%');
      continue;
    }
    result.Append(value);
    i = end;
  }
  return result;
}

lk::String FormatMessageValues(const lk::String& formatText, const std::vector<lk::String>& valueTexts) {
  lk::String format(formatText);
  std::vector<lk::String> values(valueTexts);
  for (lk::String& value : values) MatchTextForms(format, value);
  // A value matched before the text turned marked is matched again.
  for (lk::String& value : values) MatchTextForms(format, value);
  const char* data = format.c_str();
  const int32_t length = format.Length();
  size_t next = 0;
  lk::String result;
  for (int32_t i = 0; i < length; ++i) {
    if (data[i] != '%') {
      result.AppendByte(static_cast<uint8_t>(data[i]));
      continue;
    }
    if (i + 1 < length && data[i + 1] == '%') {
      result.AppendChar('%');
      ++i;
      continue;
    }
    int32_t end = i + 1;
    while (end < length && std::strchr("-+ #0123456789.lhI", data[end]) != nullptr && data[end] != '\0') ++end;
    const bool conversion = end < length && std::strchr("diuxXsScCeEfgGp", data[end]) != nullptr && data[end] != '\0';
    if (!conversion) {
      result.AppendChar('%');
      continue;
    }
    // Conversions beyond the values given stay empty.
    if (next < values.size()) result.Append(values[next]);
    ++next;
    i = end;
  }
  return result;
}

void ReplaceMessageMacros(lk::String& text, const MessageMacroSource& source) {
  for (const Macro& macro : kMacros) {
    // The names are ASCII, so they read the same in both text forms.
    if (text.Find(macro.name) < 0) continue;
    lk::String value = (source.*macro.value)();
    MatchTextForms(text, value);
    ReplacePattern(text, lk::String(macro.name), [&] { return value; }, 1);
  }
}

void ReplaceMessageMacrosWide(lk::String& text, const MessageMacroSource& source) {
  for (const Macro& macro : kMacros) {
    const lk::String name = lk::String(macro.name).Widened();
    ReplacePattern(text, name, [&] { return source.ToWide((source.*macro.value)()); }, 2);
  }
}

void MessageTable::Reset(std::vector<lk::String> languageNames, int32_t messageCount) {
  names_ = std::move(languageNames);
  messageCount_ = messageCount > 0 ? messageCount : 0;
  texts_.clear();
  texts_.resize(static_cast<size_t>(messageCount_) * names_.size());
  current_ = DefaultLanguage(names_);
}

void MessageTable::Load(std::vector<lk::String> languageNames, int32_t messageCount,
                        const std::vector<lk::String>& texts) {
  Reset(std::move(languageNames), messageCount);
  const size_t count = texts.size() < texts_.size() ? texts.size() : texts_.size();
  for (size_t i = 0; i < count; ++i) texts_[i] = NormaliseLineEnds(texts[i]);
}

int32_t MessageTable::DefaultLanguage(const std::vector<lk::String>& names) {
  int32_t found = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].Equals(kDefaultLanguageName)) found = static_cast<int32_t>(i);
  }
  return found;
}

lk::String* MessageTable::Slot(int32_t number, int32_t language) {
  if (number < 0 || number >= messageCount_ || language < 0 || language >= LanguageCount()) return nullptr;
  return &texts_[static_cast<size_t>(number) * names_.size() + static_cast<size_t>(language)];
}

bool MessageTable::SetMessage(int32_t number, int32_t language, const lk::String& text) {
  if (number < 0 || number >= kMaxMessages || language < 0 || language >= LanguageCount()) return false;
  if (number >= messageCount_) {
    // Message-major order: growing only appends whole rows of languages.
    messageCount_ = number + 1;
    texts_.resize(static_cast<size_t>(messageCount_) * names_.size());
  }
  *Slot(number, language) = NormaliseLineEnds(text);
  return true;
}

bool MessageTable::SetMessage(int32_t number, const lk::String& text) {
  // The uninstaller fills a table of its own language only.
  if (names_.empty()) Reset({lk::String()}, 0);
  return SetMessage(number, current_, text);
}

const lk::String& MessageTable::Message(int32_t number) {
  lk::String* text = Slot(number, current_);
  if (text == nullptr) return EmptyText();
  if (macros_ != nullptr) ReplaceMessageMacros(*text, *macros_);
  return *text;
}

const lk::String& MessageTable::LanguageName(int32_t language) const {
  if (language < 0 || language >= LanguageCount()) return EmptyText();
  return names_[static_cast<size_t>(language)];
}

void MessageTable::SetCurrentLanguage(int32_t language) {
  const int32_t last = LanguageCount() - 1;
  if (language > last) language = last;
  if (language < 0) language = 0;
  current_ = language;
}

MessageTable& Messages() {
  static MessageTable table;
  return table;
}

const lk::String& Message(int32_t number) { return Messages().Message(number); }

}  // namespace sea
