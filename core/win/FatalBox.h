// The library's own fatal displays: message boxes for programs that do not
// register a display of their own (the installer registers its own).
#pragma once

namespace lk::win {

/// Shows a fatal text: arrow cursor, error icon, top-most and task-modal,
/// with the caption "FATAL ERROR - " and the application title. Suits
/// SetFatalDisplay (core/Fatal.h).
void ShowFatalBox(const char* text);

/// The same for UTF-16 text, with the caption "FATAL ERROR".
void ShowFatalBoxWide(const wchar_t* text);

}  // namespace lk::win
