/*
 * Gives typed access to one toml++ table and turns bad input into diagnostics instead of failures.
 * The typed getters look their key up through Get, which notes the name in used_, then check the
 * type and range, and on a problem report an error at the key's line and return a fallback or an
 * empty result. ReportUnknown compares the table with used_, so it must run after the last getter
 * or valid keys are reported as unknown. A null table stands for an absent one: the getters then
 * return their fallback without a message, except RequiredString, which reports the missing key.
 */
#include "builder/TomlReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace builder {

// The table and the diagnostics are borrowed and must outlive the reader; the two texts are
// copied.
TomlReader::TomlReader(const toml::table* table, std::string where, const std::string& file,
                       Diagnostics& diagnostics)
    : table_(table), where_(std::move(where)), file_(file), diagnostics_(diagnostics) {}

// A line of 0 means that no position is known. The fallback takes the first key in iteration
// order, and toml++ keeps keys sorted, so that need not be the topmost key in the file.
int TomlReader::Line() const {
  if (table_ == nullptr) return 0;
  int line = static_cast<int>(table_->source().begin.line);
  if (line > 0) return line;
  for (auto&& [key, node] : *table_) {
    (void)node;
    return static_cast<int>(key.source().begin.line);
  }
  return 0;
}

// Tries the key's own position, then its value's, then the table's. It does not mark the key as
// read, so error reporting has no effect on ReportUnknown.
int TomlReader::KeyLine(const char* key) const {
  if (table_ != nullptr) {
    for (auto&& [name, node] : *table_) {
      if (name.str() == key) {
        int line = static_cast<int>(name.source().begin.line);
        if (line == 0) line = static_cast<int>(node.source().begin.line);
        if (line > 0) return line;
      }
    }
  }
  return Line();
}

// The name is recorded before the lookup and whatever the value's type, so a key with a wrong type
// gets its type error and is not reported as unknown as well.
const toml::node* TomlReader::Get(const char* key) {
  if (table_ == nullptr) return nullptr;
  used_.emplace_back(key);
  return table_->get(key);
}

bool TomlReader::Has(const char* key) { return Get(key) != nullptr; }

// Looks the key up directly instead of through Get, so asking for the shape does not count as
// reading; a getter must still fetch the value.
bool TomlReader::IsList(const char* key) const {
  const toml::node* node = table_ == nullptr ? nullptr : table_->get(key);
  return node != nullptr && node->is_array();
}

void TomlReader::Error(const char* key, const std::string& message) {
  diagnostics_.Error(file_, KeyLine(key), message);
}

void TomlReader::WrongType(const char* key, const char* expected) {
  Error(key, "'" + std::string(key) + "' in " + where_ + " must be " + expected);
}

std::string TomlReader::String(const char* key, const std::string& fallback) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (auto value = node->value<std::string>(); value && node->is_string()) return *value;
  WrongType(key, "a string");
  return fallback;
}

std::string TomlReader::RequiredString(const char* key) {
  // A null table counts as a missing key here. The error goes to the table's line, because the key
  // has none.
  if (table_ == nullptr || table_->get(key) == nullptr) {
    diagnostics_.Error(file_, Line(), where_ + " needs '" + key + "'");
    used_.emplace_back(key);
    return "";
  }
  std::string value = String(key);
  if (value.empty()) Error(key, "'" + std::string(key) + "' in " + where_ + " must not be empty");
  return value;
}

bool TomlReader::Bool(const char* key, bool fallback) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (node->is_boolean()) return *node->value<bool>();
  WrongType(key, "true or false");
  return fallback;
}

// Both limits are inclusive and a value outside them is not clamped: with limits 1 to 10, an 11 is
// reported and the fallback returned. The fallback itself is not checked, so it may lie outside
// the range to mean "not set".
int64_t TomlReader::Int(const char* key, int64_t fallback, int64_t min, int64_t max) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (!node->is_integer()) {
    WrongType(key, "an integer");
    return fallback;
  }
  int64_t value = *node->value<int64_t>();
  if (value < min || value > max) {
    Error(key, "'" + std::string(key) + "' in " + where_ + " must be " + std::to_string(min) + " to " +
                   std::to_string(max) + ", not " + std::to_string(value));
    return fallback;
  }
  return value;
}

double TomlReader::Float(const char* key, double fallback, double min, double max) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  // is_number() accepts integers too, so a plain 2 is read as 2.0.
  if (!node->is_number()) {
    WrongType(key, "a number");
    return fallback;
  }
  double value = *node->value<double>();
  // TOML allows nan and inf. A NaN compares false with both limits and would pass the range test
  // without isfinite().
  if (!std::isfinite(value) || value < min || value > max) {
    char text[96];
    std::snprintf(text, sizeof text, " must be %g to %g", min, max);
    Error(key, "'" + std::string(key) + "' in " + where_ + text);
    return fallback;
  }
  return value;
}

uint32_t TomlReader::Color(const char* key, uint32_t fallback) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (node->is_integer()) {
    int64_t value = *node->value<int64_t>();
    // An integer is taken as it stands, already in blue-green-red order, so 0x0000FF is red. One
    // outside the range falls through to the type error.
    if (value >= 0 && value <= 0xFFFFFF) return static_cast<uint32_t>(value);
  } else if (node->is_string()) {
    std::string text = *node->value<std::string>();
    // The length and every digit are checked first because strtoul alone would accept blanks, a
    // sign or a shorter number. "#FF8000" gives rgb 0xFF8000 and the result 0x0080FF.
    if (text.size() == 7 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      uint32_t rgb = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
      // Windows colours are stored blue-green-red from the high byte down.
      return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
  }
  WrongType(key, "a colour \"#RRGGBB\"");
  return fallback;
}

// The result is a position in `choices`, so reordering that list changes what callers get. The
// comparison is exact, including case.
int TomlReader::Choice(const char* key, int fallback, const std::vector<const char*>& choices) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  std::string list;
  for (size_t i = 0; i < choices.size(); ++i) {
    // Puts " or " before the last name and commas between the others: 'a', 'b' or 'c'.
    if (i > 0) list += i + 1 == choices.size() ? " or " : ", ";
    list += std::string("'") + choices[i] + "'";
  }
  if (node->is_string()) {
    std::string value = *node->value<std::string>();
    for (size_t i = 0; i < choices.size(); ++i) {
      if (value == choices[i]) return static_cast<int>(i);
    }
    Error(key, "'" + std::string(key) + "' in " + where_ + " must be " + list + ", not '" + value + "'");
    return fallback;
  }
  WrongType(key, list.c_str());
  return fallback;
}

// A single string is read as a list of one. One element of another type discards the whole list,
// so a caller never sees part of it.
std::vector<std::string> TomlReader::StringList(const char* key) {
  std::vector<std::string> result;
  const toml::node* node = Get(key);
  if (node == nullptr) return result;
  if (node->is_string()) {
    result.push_back(*node->value<std::string>());
    return result;
  }
  const toml::array* array = node->as_array();
  if (array != nullptr) {
    for (const toml::node& item : *array) {
      if (!item.is_string()) {
        WrongType(key, "a list of strings");
        return {};
      }
      result.push_back(*item.value<std::string>());
    }
    return result;
  }
  WrongType(key, "a string or a list of strings");
  return result;
}

// The result points into the parsed document and is not owned by the caller. A null result can be
// handed to another TomlReader, which treats it as an absent table.
const toml::table* TomlReader::Table(const char* key) {
  const toml::node* node = Get(key);
  if (node == nullptr) return nullptr;
  if (const toml::table* table = node->as_table()) return table;
  WrongType(key, "a table");
  return nullptr;
}

std::vector<const toml::table*> TomlReader::TableArray(const char* key) {
  std::vector<const toml::table*> result;
  const toml::node* node = Get(key);
  if (node == nullptr) return result;
  const toml::array* array = node->as_array();
  if (array != nullptr && array->is_array_of_tables()) {
    for (const toml::node& item : *array) result.push_back(item.as_table());
    return result;
  }
  // toml++ does not count an empty array as an array of tables, so `key = []` is accepted here as
  // no tables.
  if (array != nullptr && array->empty()) return result;
  WrongType(key, std::string("written as [[" + std::string(key) + "]] tables").c_str());
  return result;
}

void TomlReader::ReportUnknown(const char* what) {
  if (table_ == nullptr) return;
  for (auto&& [key, node] : *table_) {
    std::string name(key.str());
    if (std::find(used_.begin(), used_.end(), name) != used_.end()) continue;
    int line = static_cast<int>(key.source().begin.line);
    if (line == 0) line = static_cast<int>(node.source().begin.line);
    diagnostics_.Error(file_, line, std::string("unknown ") + what + " '" + name + "' in " + where_);
  }
}

}  // namespace builder
