// Marked Unicode text: a narrow text that begins with "|" carries UTF-8.
//
// Paths and registry texts live in narrow Strings. Those the ANSI code page
// can hold are kept as ANSI text; the others are kept as "|" + UTF-8 and are
// converted to UTF-16 for the wide system calls. The UTF-8 codec here is
// portable; the ANSI code page conversions are platform functions
// (core/win/AnsiCodePage.cpp on Windows, a Latin-1 stand-in in
// core/posix/AnsiCodePage.cpp for native builds).
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// The first character of a text that carries UTF-8.
constexpr char kUnicodeMarker = '|';

/// True when the text begins with the "|" marker.
bool IsMarkedText(const String& text);
bool IsMarkedText(const char* text);

/// UTF-8 bytes to UTF-16 (a String of 16-bit units). Malformed sequences
/// become U+FFFD, so a conversion never fails.
String Utf8ToWide(const char* text, int32_t length = kToEnd);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
String WideToUtf8(const uint16_t* wide, int32_t units = kToEnd);

/// ANSI code page text to UTF-16 (platform function).
String AnsiToWide(const char* text, int32_t length = kToEnd);
/// UTF-16 to the ANSI code page with "?" for what it cannot hold; true when
/// converting the result back reproduces the input exactly (platform function).
bool WideToAnsi(const uint16_t* wide, int32_t units, String& ansi);

/// A narrow or marked text as UTF-16: a leading "|" is dropped and the rest
/// read as UTF-8; otherwise the text is read in the ANSI code page.
String MarkedToWide(const String& text);
/// UTF-16 text in its narrow form: pure ASCII as it is, else the ANSI form
/// when it round-trips, else "|" + UTF-8.
String WideToMarked(const uint16_t* wide, int32_t units = kToEnd);
String WideToMarked(const String& wide);
/// The same text in marked UTF-8 form ("|" + UTF-8); marked text is
/// returned unchanged, the empty text stays empty.
String ToMarkedUtf8(const String& text);
/// Marked or ANSI text as plain UTF-8 (without the marker).
String MarkedToUtf8(const String& text);
/// `first` followed by `second` in one form: when either is marked, both are
/// brought to marked UTF-8 first, so that the result has one marker, at its
/// start, and no ANSI bytes among the UTF-8 ones.
String ConcatMarked(const String& first, const String& second);
/// The text a marked or ANSI text stands for, without the marker (the text
/// itself when it carries none). For the syntax tests that look at the
/// first characters of a path.
String WithoutMarker(const String& text);

}  // namespace lk
