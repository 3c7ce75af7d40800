// The product's numbered messages in every language it offers.
//
// Every user-visible text of the installer is looked up here by number in the
// current language. Lookups replace the macros "<product>", "<description>"
// and "<os>" in the stored text itself, so a later lookup finds them already
// replaced. The table is portable; the values of the macros come from a
// source that the engine registers at start-up.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// Limits of the table as the configuration stores it.
constexpr int32_t kMaxLanguages = 200;
constexpr int32_t kMaxMessages = 10000;

/// The name of the language chosen when nothing else decides.
constexpr const char kDefaultLanguageName[] = "English";

/// Where the macro values come from at the moment of a lookup.
class MessageMacroSource {
 public:
  virtual ~MessageMacroSource() = default;
  /// Value of "<product>" (the product name).
  virtual lk::String ProductName() const = 0;
  /// Value of "<description>".
  virtual lk::String Description() const = 0;
  /// Value of "<os>" (the operating system's name).
  virtual lk::String OsName() const = 0;
  /// Converts an 8-bit value to UTF-16 for the wide macro form. The default
  /// widens each byte; the engine converts from the ANSI code page.
  virtual lk::String ToWide(const lk::String& text) const { return text.Widened(); }
};

/// Line ends as the installer shows them: LF CR, a lone LF and a lone CR
/// become CR LF; an existing CR LF stays.
lk::String NormaliseLineEnds(const lk::String& text);

/// Replaces every occurrence of the 8-bit macros in place.
void ReplaceMessageMacros(lk::String& text, const MessageMacroSource& source);
/// Replaces every occurrence of the UTF-16 macros in a UTF-16 text in place
/// (licence and readme texts stored as UTF-16).
void ReplaceMessageMacrosWide(lk::String& text, const MessageMacroSource& source);

/// Puts one value into a message that carries printf-style conversions
/// ("%d", "%s", "%lu" ...): every conversion becomes `value` (a text may name
/// the value twice) and "%%" becomes "%". Message texts come with the
/// payload, so they are never handed to printf as a format. A marked value
/// in an ANSI text turns the result into marked form (so do the macros).
lk::String FormatMessageText(const lk::String& format, const lk::String& value);

/// Puts several values into a message, one per conversion in their order
/// (message 19: the required size, the drive letter, the free size);
/// conversions beyond the values stay empty, "%%" becomes "%".
lk::String FormatMessageValues(const lk::String& format, const std::vector<lk::String>& values);

class MessageTable {
 public:
  /// Empties the table and sizes it for the given languages and message
  /// count; every message starts empty. The current language follows the
  /// default rule (the last language named "English", else 0).
  void Reset(std::vector<lk::String> languageNames, int32_t messageCount);
  /// Loads the table in configuration order: message m of language l at
  /// index m * L + l of `texts` (missing entries stay empty).
  void Load(std::vector<lk::String> languageNames, int32_t messageCount, const std::vector<lk::String>& texts);
  /// Stores message `number` of `language` with its line ends normalised.
  /// A number beyond the end grows the table; a language or number out of
  /// range otherwise is ignored (false).
  bool SetMessage(int32_t number, int32_t language, const lk::String& text);
  /// Stores message `number` of the current language.
  bool SetMessage(int32_t number, const lk::String& text);

  /// The message in the current language with its macros replaced; the empty
  /// text for a number outside the table or before the table is loaded.
  const lk::String& Message(int32_t number);

  bool IsLoaded() const { return !names_.empty(); }
  int32_t LanguageCount() const { return static_cast<int32_t>(names_.size()); }
  int32_t MessageCount() const { return messageCount_; }
  const lk::String& LanguageName(int32_t language) const;
  int32_t CurrentLanguage() const { return current_; }
  /// Selects the language of every lookup; clipped to 0 ... L - 1.
  void SetCurrentLanguage(int32_t language);
  /// The default-language index for a list of names.
  static int32_t DefaultLanguage(const std::vector<lk::String>& names);

  /// The source of the macro values (not owned; null leaves macros alone).
  void SetMacroSource(const MessageMacroSource* source) { macros_ = source; }
  const MessageMacroSource* MacroSource() const { return macros_; }

 private:
  lk::String* Slot(int32_t number, int32_t language);

  std::vector<lk::String> names_;
  // Message m of language l lives at m * L + l, the order of the configuration.
  std::vector<lk::String> texts_;
  int32_t messageCount_ = 0;
  int32_t current_ = 0;
  const MessageMacroSource* macros_ = nullptr;
};

/// The process-wide table of the installer.
MessageTable& Messages();

/// Message `number` of the process-wide table in the current language.
const lk::String& Message(int32_t number);

}  // namespace sea
