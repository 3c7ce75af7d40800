// The installer's message boxes. Every box goes through ShowBox, which picks
// the owner and caption, and relabels the buttons from the message table
// through a hook that lives for one box.
#pragma once

#include "core/String.h"
#include "core/win/WinApi.h"

namespace sea::win {

/// Message numbers of the button captions and box captions.
constexpr int kMessageConfirmCaption = 20;
constexpr int kMessageErrorCaption = 21;
constexpr int kMessageCancelButton = 49;
constexpr int kMessageUninstallCancelCaption = 55;
constexpr int kMessageInstallCancelCaption = 65;
constexpr int kMessageYesButton = 79;
constexpr int kMessageNoButton = 80;
constexpr int kMessageInstallCancelText = 98;
constexpr int kMessageRetryButton = 100;
constexpr int kMessageUninstallCancelText = 101;

/// Caption of error boxes when message 21 is empty or not loaded.
constexpr const char kFallbackErrorCaption[] = "Error";

/// Shows one box and returns the pressed button (IDOK, IDYES ...). A null or
/// empty caption means the application title; a null owner means the progress
/// window, else the installer window. Texts may be marked Unicode.
int ShowBox(const char* text, const char* caption, UINT type, HWND owner = nullptr);

/// Message 21, or "Error" when it is empty.
lk::String ErrorCaption();

/// The error box: nothing for an empty text, and nothing in automatic mode
/// unless ProductFlags bit 35 asks for error boxes.
void ErrorBox(const lk::String& text);
/// Formats with printf rules (for the engine's own texts only), then ErrorBox.
void ErrorBoxF(const char* format, ...);

/// Question boxes; shown in every mode.
bool AskYesNo(const lk::String& text, const char* caption);
bool AskOkCancel(const lk::String& text, const char* caption);

/// The user's cancel: the cancel box (not in automatic mode), then the exit
/// with code 1.
[[noreturn]] void CancelInstallation();

}  // namespace sea::win
