// The installer's fatal display: the last word of the fatal-error exit.
#pragma once

namespace sea::win {

/// Shows the fatal text in an error box (in every mode) and ends the process
/// through ExitInstaller with code 1. Never returns.
[[noreturn]] void ShowFatalText(const char* text);

/// Hands ShowFatalText to the library's fatal-error facility.
void RegisterFatalDisplay();

}  // namespace sea::win
