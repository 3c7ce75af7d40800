// What every wizard page shares: running a page's template as a modal
// dialog over the installer window, the decorations of the page style (the
// side image or the banner with its texts, the caption), the small button
// images, the texts of the common buttons, and the keyboard rules (Enter is
// Next, Esc and the close box are Cancel).
#pragma once

#include "core/String.h"
#include "core/win/WinApi.h"
#include "installer/WizardRules.h"

namespace sea::win {

/// Control identifiers shared by the pages.
enum PageControl : int {
  kIdNext = 1001,
  kIdCancel = 1003,
  kIdText = 1005,        ///< licence and readme text
  kIdProgressBar = 1007,
  kIdPrompt = 1009,
  kIdDetail = 1011,
  kIdBrowse = 1013,
  kIdFolder = 1015,
  kIdLanguages = 1017,
  kIdPassword = 1019,
  kIdSideImage = 1021,
  kIdOpenFile = 1023,
  kIdRunProgram = 1025,
  kIdShowLog = 1027,
  kIdOpenSecondFile = 1029,
  kIdBanner = 1032,
  kIdBannerText = 1034,
  kIdBannerSubtitle = 1035,
  kIdRequiredSpace = 1036,
  kIdFreeSpace = 1037,
};

/// Message numbers the pages share.
constexpr int kMessageNextButton = 48;
constexpr int kMessagePageCancelButton = 49;
constexpr int kMessageBrowseButton = 52;
constexpr int kMessagePageHeader = 65;
constexpr int kMessagePageSubtitle = 94;

/// Runs the page template of `kind` (in the variant the configuration
/// chooses) as a modal dialog owned by the installer window. Returns the
/// dialog's result (IDOK for Next, IDCANCEL), -1 when it cannot be shown.
INT_PTR RunPage(PageKind kind, DLGPROC procedure, LPARAM parameter);

/// The page style of a running page, kept in the dialog's user data.
struct PageStyle {
  PageKind Kind = PageKind::kGreeting;
  int32_t Variant = 1;
};

/// Applies the decorations to a page: style 1 (side image) sets the caption
/// to the sub-title, style 2 (banner) sets the banner texts (BannerText and
/// the sub-title) and the caption to the header; the plain style sets the
/// caption to the sub-title. Centres the page on its owner.
void DecoratePage(HWND page, int headerMessage, int subtitleMessage);
/// Decorations with a literal sub-title (the language dialog repaints
/// them while the language changes).
void DecoratePageWithTexts(HWND page, const lk::String& header, const lk::String& subtitle);

/// Sets a button's caption from a message; under ProductFlags2 bit 10 it
/// gets its small image (`bitmap`: 4 Next/OK, 5 Cancel, 6 Browse, 0 none)
/// and a leading space.
void SetButtonText(HWND page, int id, const lk::String& text, int bitmap);

/// Gives a button its small image (bitmap resource 4 to 7, scaled to
/// 10 x 10 dialog units of `dialog`). Returns the image's width in pixels,
/// 0 when it could not be set.
int SetButtonImage(HWND dialog, HWND button, int bitmap);

/// Sets Next and Cancel from messages 48 (or `nextMessage`) and 49.
void SetNextCancel(HWND page, int nextMessage = kMessageNextButton);

/// Handles what every page handles the same way: painting the side image
/// and the banner. Returns true with `result` set when it handled `message`.
bool HandlePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

/// The command identifier of a WM_COMMAND, with Esc and the close box
/// (IDCANCEL) taken as Cancel and Enter (IDOK) as Next. A press of a
/// disabled button counts as nothing (0).
int PageCommand(HWND page, WPARAM wParam);

/// Sets a control's text from a marked or ANSI text.
void SetControlText(HWND page, int id, const lk::String& text);
/// A control's text as marked text.
lk::String ControlText(HWND page, int id);

}  // namespace sea::win
