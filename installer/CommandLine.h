// The installer's command-line grammar: atoms, options and the usage text.
//
// The parser is portable and has no side effects: it fills a
// CommandLineOptions record and, when it refuses the command line, hands back
// the reason so that the start-up code can show it inside the usage text.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// At most this many atoms are examined; further atoms are ignored silently.
constexpr int kMaxCommandLineAtoms = 19;

/// Reason texts shown in front of the usage text.
constexpr const char kUnexpectedParameter[] = "Unexpected command line parameter:\n";
constexpr const char kIllegalAtom[] = "Illegal command line atom:\n";
constexpr const char kProductNameRequired[] = "Product name required";

/// The switches the command line can set. A later occurrence of an option
/// replaces the value of an earlier one.
struct CommandLineOptions {
  bool AutomaticMode = false;   ///< /a
  bool UninstallMode = false;   ///< /u
  bool MinimisedStart = false;  ///< MIN
  lk::String InstallDir;        ///< /d:"dir", quotes removed
  lk::String DisplayName;       ///< /n:"name", quotes removed
  lk::String UninstallName;     ///< /u:"name", quotes removed
  lk::String RunAfter;          ///< /r:"program", ` stands for "
  lk::String ExtraBatch1;       ///< /b1:"commands", ` for ", ~~ for CR LF
  lk::String ExtraBatch2;       ///< /b2:"commands"
  lk::String ExtraBatch3;       ///< /b3:"commands"
};

/// Takes the next atom of `text` starting at byte `pos` and advances `pos`
/// past it. Leading white space is skipped; a quoted section is taken whole
/// (a doubled quote inside stands for one quote) and keeps its quotes in the
/// atom. Returns false when the atom is empty, which ends the parsing.
bool NextCommandLineAtom(const char* text, int32_t& pos, lk::String& atom);

/// The atoms that are examined: at most kMaxCommandLineAtoms.
std::vector<lk::String> SplitCommandLineAtoms(const char* text);

/// Removes one pair of enclosing double quotes when the value both begins
/// and ends with one (a lone quote is left alone).
void RemoveEnclosingQuotes(lk::String& value);

/// Parses the raw command line into `options`. Returns false when the
/// command line is refused; `reason` then holds the text to show in front of
/// the usage text (kUnexpectedParameter or kIllegalAtom followed by the atom).
bool ParseCommandLine(const char* text, CommandLineOptions& options, lk::String& reason);

/// The arguments of a full UTF-16 command line (as GetCommandLineW returns
/// it): the program name is skipped as the C runtime skips it (quotes toggle,
/// white space ends it) and so is the white space after it.
const uint16_t* SkipProgramName(const uint16_t* commandLine);

/// Parses a full UTF-16 command line. The atoms are split on the UTF-16 text
/// itself, so no character outside ASCII can turn into a quote, a separator
/// or a backslash on the way; each value is then kept in its narrow form
/// when the ANSI code page holds it exactly, else as marked UTF-8. `reason`
/// is marked the same way. `options` is replaced as a whole.
bool ParseWideCommandLine(const uint16_t* commandLine, CommandLineOptions& options, lk::String& reason);

/// The usage text with the reason in front and the program's file name
/// (without folder) in the synopsis.
lk::String UsageText(const char* reason, const char* programName);

/// The file name part of a path (after the last "\" , "/" or ":").
lk::String FileNameOfPath(const char* path);

}  // namespace sea
