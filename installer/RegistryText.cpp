#include "installer/RegistryText.h"

namespace sea {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Index just past the line end that begins at pos (CR LF counts once).
int32_t SkipLineEnd(const lk::String& text, int32_t pos) {
  if (pos < text.Length() && text[pos] == '\r') ++pos;
  if (pos < text.Length() && text[pos] == '\n') ++pos;
  return pos;
}

// Characters of a name as the registry counts them: UTF-16 units of marked
// Unicode text, bytes otherwise.
int32_t NameCharacters(const lk::String& text, int32_t begin, int32_t end, bool marked) {
  if (!marked) return end - begin;
  int32_t units = 0;
  for (int32_t i = begin; i < end; ++i) {
    const uint8_t byte = text.At(i);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    units += byte >= 0xF0 ? 2 : 1;        // four-byte forms need a surrogate pair
  }
  return units;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of at most 64 bits: optional sign (when allowed), digits,
// blanks around. The value comes back as its magnitude and its sign.
bool ParseDecimal(const lk::String& field, bool allowSign, uint64_t& magnitude, bool& negative) {
  lk::String text = field;
  text.Trim();
  int32_t i = 0;
  negative = false;
  if (allowSign && i < text.Length() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.Length()) return false;
  magnitude = 0;
  for (; i < text.Length(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

void AppendLittleEndian(lk::String& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.AppendByte(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

RegistryTextReader::RegistryTextReader(const lk::String& text) : text_(text) {
  if (text_.BeginsWith('|')) {
    marked_ = true;
    pos_ = 1;
  }
}

bool RegistryTextReader::Next(RegistryTextRecord& record) {
  const int32_t length = text_.Length();
  for (;;) {
    while (pos_ < length && IsLineEnd(text_[pos_])) ++pos_;
    if (pos_ >= length) return false;

    record.Fields.clear();
    record.UnclosedQuote = false;
    const int32_t start = pos_;
    lk::String field;
    bool fieldHigh = false;
    int32_t i = pos_;
    bool atFieldStart = true;
    for (;;) {
      if (i >= length || IsLineEnd(text_[i])) break;
      const char c = text_[i];
      if (atFieldStart && c == '"') {
        // A quoted field runs to its closing quote, across line ends.
        int32_t j = i + 1;
        bool closed = false;
        while (j < length) {
          if (text_[j] == '"') {
            if (j + 1 < length && text_[j + 1] == '"') {
              field.AppendChar('"');
              j += 2;
              continue;
            }
            closed = true;
            ++j;
            break;
          }
          if (text_.At(j) >= 0x80) fieldHigh = true;
          field.AppendChar(text_[j]);
          ++j;
        }
        if (!closed) {
          // Without its closing quote the field would swallow every later
          // record; the record ends at its own line instead and is refused.
          record.UnclosedQuote = true;
          int32_t end = start;
          while (end < length && !IsLineEnd(text_[end])) ++end;
          record.Raw = lk::String(text_.c_str() + start, end - start);
          record.Fields.clear();
          pos_ = SkipLineEnd(text_, end);
          return true;
        }
        i = j;
        atFieldStart = false;
        continue;
      }
      if (c == ',') {
        record.Fields.push_back(marked_ && fieldHigh ? lk::String("|") + field : field);
        field.Clear();
        fieldHigh = false;
        atFieldStart = true;
        ++i;
        continue;
      }
      if (text_.At(i) >= 0x80) fieldHigh = true;
      field.AppendChar(c);
      atFieldStart = false;
      ++i;
    }
    record.Fields.push_back(marked_ && fieldHigh ? lk::String("|") + field : field);
    record.Raw = lk::String(text_.c_str() + start, i - start);
    pos_ = SkipLineEnd(text_, i);
    // A line of blanks is as empty as an empty one.
    lk::String trimmed = record.Raw;
    trimmed.Trim();
    if (trimmed.IsEmpty()) continue;
    return true;
  }
}

std::vector<RegistryTextRecord> ReadRegistryText(const lk::String& text) {
  std::vector<RegistryTextRecord> records;
  RegistryTextReader reader(text);
  RegistryTextRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

bool ParseRegistryType(const lk::String& field, uint32_t& type) {
  uint64_t magnitude = 0;
  bool negative = false;
  if (!ParseDecimal(field, false, magnitude, negative) || magnitude > UINT32_MAX) return false;
  type = static_cast<uint32_t>(magnitude);
  return true;
}

bool ConvertRegistryData(uint32_t type, const lk::String& data, lk::String& bytes) {
  bytes.Clear();
  switch (type) {
    case kRegTypeBinary: {
      int high = -1;
      for (int32_t i = 0; i < data.Length(); ++i) {
        const char c = data[i];
        if (c == ' ') continue;
        const int value = HexValue(c);
        if (value < 0) return false;
        if (high < 0) {
          high = value;
        } else {
          bytes.AppendByte(static_cast<uint8_t>(high * 16 + value));
          high = -1;
        }
      }
      return high < 0;  // an odd digit would leave half a byte
    }
    case kRegTypeDword: {
      uint64_t magnitude = 0;
      bool negative = false;
      if (!ParseDecimal(data, true, magnitude, negative)) return false;
      const uint64_t value = negative ? (~magnitude + 1) : magnitude;
      AppendLittleEndian(bytes, value, 4);
      return true;
    }
    case kRegTypeQword: {
      uint64_t magnitude = 0;
      bool negative = false;
      if (!ParseDecimal(data, false, magnitude, negative)) return false;
      AppendLittleEndian(bytes, magnitude, 8);
      return true;
    }
    case kRegTypeString:
    case kRegTypeExpand:
      bytes = data;
      bytes.AppendByte(0);
      return true;
    case kRegTypeMulti:
      // One item per line; each ends with a zero, the list with an empty item.
      for (int32_t i = 0; i < data.Length(); ++i) {
        const char c = data[i];
        if (c == '\r') continue;
        bytes.AppendByte(c == '\n' ? 0 : static_cast<uint8_t>(c));
      }
      if (!data.IsEmpty() && !data.EndsWith('\n')) bytes.AppendByte(0);
      bytes.AppendByte(0);
      return true;
    default:
      bytes = data;
      return true;
  }
}

bool RegistryFlagSet(const lk::String& field) {
  lk::String text = field;
  text.Trim();
  return text == "1";
}

bool RegistryKeyPathFits(const lk::String& key) {
  const bool marked = key.BeginsWith('|');
  int32_t begin = marked ? 1 : 0;
  for (int32_t i = begin; i <= key.Length(); ++i) {
    if (i == key.Length() || key[i] == '\\') {
      if (NameCharacters(key, begin, i, marked) > kMaxRegistryKeyNameLength) return false;
      begin = i + 1;
    }
  }
  return true;
}

RegistryRecordProblem CheckRegistryRecord(const RegistryTextRecord& record) {
  if (record.UnclosedQuote) return RegistryRecordProblem::kUnclosedQuote;
  const size_t count = record.Fields.size();
  if (count != 1 && count != kRegValueFieldCount) return RegistryRecordProblem::kFieldCount;
  if (!RegistryKeyPathFits(record.Fields[kRegFieldKey])) return RegistryRecordProblem::kKeyTooLong;
  if (count == 1) return RegistryRecordProblem::kNone;
  uint32_t type = 0;
  if (!ParseRegistryType(record.Fields[kRegFieldType], type)) return RegistryRecordProblem::kUnknownType;
  // Text data is expanded before it is written; only the fixed forms can be
  // checked here.
  if (type == kRegTypeBinary || type == kRegTypeDword || type == kRegTypeQword) {
    lk::String bytes;
    if (!ConvertRegistryData(type, record.Fields[kRegFieldData], bytes)) return RegistryRecordProblem::kBadData;
  }
  return RegistryRecordProblem::kNone;
}

lk::String IllegalRegistryEntryReport(const RegistryTextRecord& record) {
  return lk::String("Illegal registry entry: ") + record.Raw + "\r\n";
}

bool SplitEveryUserKey(const lk::String& key, lk::String& rest) {
  // The prefix is matched in its exact case.
  if (!key.BeginsWith(kEveryUserPrefix)) return false;
  rest = lk::String(key.c_str() + 6, key.Length() - 6);
  return true;
}

}  // namespace sea
