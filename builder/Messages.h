// Message tables shipped with the builder and read from language files.
//
// A language file holds one message per line, "N: text" (N the message
// number), with "\n", "\t" and "\\" escapes; "#" starts a comment line, and a
// "language: Name" line names the language. Numbers not given are empty.
#pragma once

#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/Project.h"

namespace builder {

/// Number of messages in every table the builder writes: one past the
/// highest message number the engine uses.
inline constexpr int kMessageCount = 103;

/// The built-in English table.
ProjectLanguage EnglishMessages();

/// Parses a language file's text; `file` names it in diagnostics. Messages
/// above the highest number are refused, missing ones stay empty.
bool ParseLanguageText(const std::string& file, const std::string& text, ProjectLanguage& language,
                       Diagnostics& diagnostics);

/// Counts the printf fields ("%s", "%d", "%c" and the like, "%%" excluded)
/// of a message, so a translation can be checked against the English text.
std::string FormatFields(const std::string& text);

}  // namespace builder
