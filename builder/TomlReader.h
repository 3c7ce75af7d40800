// Typed, checked access to one TOML table: every key that is read is marked,
// every problem is reported with the file and line, and the keys left over
// are reported as unknown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"

#include <toml++/toml.h>

namespace builder {

/// Reads the keys of one table; `where` names it in messages ("[product]").
class TomlReader {
 public:
  TomlReader(const toml::table* table, std::string where, const std::string& file, Diagnostics& diagnostics);

  bool Present() const { return table_ != nullptr; }
  /// Line of the table, or of its first key when the table has no header line.
  int Line() const;

  std::string String(const char* key, const std::string& fallback = "");
  /// A required text: reports "[table] needs 'key'" when missing.
  std::string RequiredString(const char* key);
  bool Bool(const char* key, bool fallback);
  /// An integer in [min, max]; out of range is reported with both limits.
  int64_t Int(const char* key, int64_t fallback, int64_t min, int64_t max);
  double Float(const char* key, double fallback, double min, double max);
  /// A colour as an integer or "#RRGGBB"; stored as Windows COLORREF (0x00BBGGRR).
  uint32_t Color(const char* key, uint32_t fallback);
  /// One of `choices`; returns its index, or `fallback` when the key is absent.
  int Choice(const char* key, int fallback, const std::vector<const char*>& choices);
  std::vector<std::string> StringList(const char* key);
  /// Whether the key exists (and marks it as known).
  bool Has(const char* key);
  /// Whether the key holds a list (an array).
  bool IsList(const char* key) const;
  /// Line of a key, or the table's line when the key is absent.
  int KeyLine(const char* key) const;

  /// A sub-table (nullptr when absent or not a table).
  const toml::table* Table(const char* key);
  /// The tables of an array of tables `[[key]]`; reports a wrong type.
  std::vector<const toml::table*> TableArray(const char* key);

  /// Reports every key that no getter asked for. `what` is "key" or "option".
  void ReportUnknown(const char* what = "key");

  /// Reports an error at the line of `key`.
  void Error(const char* key, const std::string& message);

  const std::string& Where() const { return where_; }
  const std::string& File() const { return file_; }
  Diagnostics& Report() { return diagnostics_; }

 private:
  const toml::node* Get(const char* key);
  void WrongType(const char* key, const char* expected);

  const toml::table* table_;
  std::string where_;
  std::string file_;
  Diagnostics& diagnostics_;
  std::vector<std::string> used_;
};

}  // namespace builder
