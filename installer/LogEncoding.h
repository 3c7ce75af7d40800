// The encoding of Install.LOG. Log lines are narrow texts in which a value
// may stand in marked form ("|" + UTF-8) among ANSI text, for example a path
// that the code page cannot hold after " >>> ". The file itself is read by
// people in Windows' editors, so it holds one encoding: the ANSI code page
// while every line fits it, else UTF-8 behind a byte-order mark. A file that
// is appended to keeps one encoding too: an ANSI file that must take a line
// the code page cannot hold is converted to UTF-8 as a whole.
#pragma once

#include "core/String.h"

namespace sea {

/// The UTF-8 byte-order mark that opens a UTF-8 log.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

/// The encoding of a log file.
enum class LogEncoding {
  kAnsi,  ///< the ANSI code page (also a file that does not exist yet)
  kUtf8,  ///< UTF-8 behind a byte-order mark
};

/// The encoding of an existing log by its first bytes.
LogEncoding EncodingOfLog(const lk::String& firstBytes);

/// A log text as UTF-16: ANSI text, with the values that stand in marked
/// form read as UTF-8 and their "|" dropped. A "|" counts as a marker when
/// the first byte outside ASCII after it on its line opens a valid UTF-8
/// sequence, or when a path follows it ("X:\" or "\\"); other "|" stay.
lk::String LogTextToWide(const lk::String& text);

/// What to write for a log text into a file of encoding `file` (whose
/// content so far is `hasContent`): the bytes, and whether the file's
/// earlier content must first be converted from ANSI to UTF-8.
struct EncodedLogText {
  lk::String Bytes;               ///< the text in the file's encoding (with the mark for a new UTF-8 file)
  LogEncoding Encoding = LogEncoding::kAnsi;  ///< the file's encoding after writing
  bool ConvertEarlierContent = false;  ///< an ANSI file must become UTF-8 first
};

/// Chooses the form of `text` (a log text as LogTextToWide reads it) for a
/// file of encoding `file`.
EncodedLogText EncodeLogText(const lk::String& text, LogEncoding file, bool hasContent);

/// The content of an ANSI log as a UTF-8 log: the mark and the text.
lk::String AnsiLogToUtf8(const lk::String& ansi);

}  // namespace sea
