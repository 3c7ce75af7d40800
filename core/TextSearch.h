// Text search, replacement, splitting and character removal.
//
// One search engine, Find, serves narrow text, UTF-16 text and ReplaceAll;
// a flag word chooses its variant. Positions are byte indices for narrow
// text and unit indices for UTF-16 text; -1 means "not found".
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/Vector.h"

namespace lk {

// ---- search flags (Find, ReplaceAll) ----
/// ASCII case-insensitive comparison of both sides.
constexpr uint32_t kFindIgnoreCase = 0x1;
/// A match counts only when no word character touches it on either side.
constexpr uint32_t kFindWholeWord = 0x2;
/// "?" in the needle matches any single byte.
constexpr uint32_t kFindWildcard = 0x4;
/// ReplaceAll only: replace the first match and return its position.
constexpr uint32_t kReplaceFirstOnly = 0x8;
/// Double-quoted sections of the haystack are passed over.
constexpr uint32_t kFindSkipQuotes = 0x10;
/// Search backwards from min(start, length - 1).
constexpr uint32_t kFindBackward = 0x20;
/// Return the index just after the match.
constexpr uint32_t kFindReturnEnd = 0x2000;
/// The needle is a set of bytes; the first haystack byte in the set matches.
/// It takes precedence over kFindPattern, and "?" in a set is literal.
constexpr uint32_t kFindAnyOf = 0x4000;
/// The needle is a pattern of pieces separated by "*" ("**" is a literal "*").
constexpr uint32_t kFindPattern = 0x80000;
/// With kFindWholeWord: bytes 128-255 are word characters.
constexpr uint32_t kFindHighIsWord = 0x100000;
/// With kFindPattern: the gaps between pieces may hold CR or LF.
constexpr uint32_t kFindPatternAcrossLines = 0x200000;

// ---- split flags ----
/// Keep empty fields; a trailing field end yields one final empty field.
constexpr uint32_t kSplitKeepEmpty = 0x1;
/// A zero byte also ends a field.
constexpr uint32_t kSplitAtZero = 0x2;
/// CR, LF, CR LF or LF CR also ends a field (a pair counts once).
constexpr uint32_t kSplitAtLineEnd = 0x4;
/// Trim each field with the default trim set.
constexpr uint32_t kSplitTrim = 0x8;
/// A double-quoted section is never split.
constexpr uint32_t kSplitQuotes = 0x10;
/// Each field keeps the separator or line end that ended it.
constexpr uint32_t kSplitKeepSeparator = 0x20;
/// Remove one enclosing pair of double quotes from each field.
constexpr uint32_t kSplitUnquote = 0x100;
/// With kSplitUnquote: a doubled quote inside an unquoted field becomes one.
constexpr uint32_t kSplitUndoubleQuotes = 0x200;
/// A separator directly followed by the same byte does not split.
constexpr uint32_t kSplitDoubledSeparator = 0x400;
/// A backslash protects the byte after it.
constexpr uint32_t kSplitBackslash = 0x800;

// ---- RemoveChars flags ----
constexpr uint32_t kRemoveIgnoreCase = 0x1;
/// Stop after the first removal.
constexpr uint32_t kRemoveFirstOnly = 0x8;
/// Double-quoted sections are left alone.
constexpr uint32_t kRemoveSkipQuotes = 0x10;
/// Walk backwards from min(start, length - 1).
constexpr uint32_t kRemoveBackward = 0x20;
/// Stop at the first byte that is kept (a trim).
constexpr uint32_t kRemoveStopAtKept = 0x40;
/// Remove the bytes that are not in the set.
constexpr uint32_t kRemoveNotInSet = 0x80;

/// The search engine over narrow text. haystackLength -1 measures the
/// haystack up to its terminator, needleLength kToEnd measures the needle.
/// Returns the index of the match (its end with kFindReturnEnd) or -1; an
/// empty haystack or an empty or null needle gives -1.
int32_t Find(const char* haystack, int32_t haystackLength, const void* needle,
             int32_t needleLength, int32_t start, uint32_t flags);

/// The search engine over UTF-16 units; indices and lengths are in units.
/// haystackUnits -1 and needleUnits kToEnd measure up to a zero unit. Word
/// characters are letters, digits and "_".
int32_t FindWide(const uint16_t* haystack, int32_t haystackUnits, const uint16_t* needle,
                 int32_t needleUnits, int32_t start, uint32_t flags);
/// FindWide over a string holding UTF-16 text.
int32_t FindWide(const String& haystack, const uint16_t* needle, int32_t needleUnits,
                 int32_t start, uint32_t flags);

/// Decides whether one match of ReplaceAll is replaced; it sees the text as
/// it was before any replacement. False vetoes the match (it is not counted).
using ReplaceFilter = bool (*)(const String& text, int32_t pos, int32_t length, void* context);

/// Replaces matches of search by replacement. The first skipCount matches
/// stay; up to maxCount further matches are replaced. With kFindWildcard
/// each "?" of the replacement takes the byte matched by the corresponding
/// "?" of the search text. Returns the number of replacements, or with
/// kReplaceFirstOnly the position of the replacement (-1 when none).
/// Matches never overlap; a backward run continues below the last match.
int32_t ReplaceAll(String& text, const String& search, const String& replacement,
                   uint32_t flags = 0, int32_t start = 0, int32_t maxCount = kToEnd,
                   int32_t skipCount = 0, ReplaceFilter filter = nullptr,
                   void* filterContext = nullptr);

/// Cuts text into fields at bytes of the separator set (and line ends or
/// zero bytes as the flags ask) and appends them to fields. Per byte the
/// tests run: separator, backslash, quote, line end, zero byte. Trimming
/// and unquoting apply to the field content; a kept separator is appended
/// after them. Without kSplitKeepEmpty, fields empty after that are dropped.
/// Returns the number of fields appended.
int32_t Split(const String& text, std::vector<String>& fields, const char* separators,
              uint32_t flags = 0);
/// Split into the library's Vector.
int32_t Split(const String& text, Vector<String>& fields, const char* separators, uint32_t flags = 0);

/// Removes bytes by set from start (backwards with kRemoveBackward); a null
/// set is empty. Returns the number of bytes removed.
int32_t RemoveChars(String& text, const char* set, int32_t start = 0, uint32_t flags = 0);

/// Turns every lone LF, lone CR and LF CR pair into CR LF; CR LF stays.
/// Returns the number of line ends changed.
int32_t NormalizeLineEnds(String& text);

}  // namespace lk
