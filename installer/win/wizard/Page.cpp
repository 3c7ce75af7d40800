/*
 * Holds what the wizard's pages share: opening them, their decoration, their buttons and the
 * reading of commands. RunPage picks a template and runs it as a modal dialog owned by the
 * installer window. A page procedure passes each message to HandlePageMessage first, calls
 * DecoratePage during initialisation and translates button presses with PageCommand. The banner's
 * texts are kept in two controls but drawn as part of the banner, so changing them means
 * invalidating it.
 */
#include "installer/win/wizard/Page.h"

#include "core/MarkedText.h"
#include "core/win/Drawing.h"
#include "core/win/Window.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/EngineState.h"
#include "installer/win/wizard/PageTemplate.h"

namespace sea::win {

namespace {

constexpr int kSideImageBitmap = 2;
constexpr int kBannerBitmap = 3;

// The page images, loaded once (they live until the process ends).
HBITMAP PageBitmap(int resource) {
  static HBITMAP side = nullptr;
  static HBITMAP banner = nullptr;
  static bool loadedSide = false;
  static bool loadedBanner = false;
  HBITMAP& slot = resource == kSideImageBitmap ? side : banner;
  bool& loaded = resource == kSideImageBitmap ? loadedSide : loadedBanner;
  // The flag is set before loading, so an image that cannot be loaded is tried once and afterwards
  // simply not drawn.
  if (!loaded) {
    loaded = true;
    slot = static_cast<HBITMAP>(
        ::LoadImageW(Engine().Instance, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  }
  return slot;
}

// Draws a bitmap scaled into a rectangle (never cropped).
void DrawScaled(HDC dc, HBITMAP bitmap, const RECT& target) {
  BITMAP info;
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof info, &info) == 0) return;
  lk::win::ScopedMemoryDC source(dc);
  if (source.Get() == nullptr) return;
  // HALFTONE averages pixels when scaling down, and Windows requires the brush origin to be set
  // after choosing it.
  lk::win::ScopedSelect select(source.Get(), bitmap);
  ::SetStretchBltMode(dc, HALFTONE);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);
  ::StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, source.Get(), 0,
               0, info.bmWidth, info.bmHeight, SRCCOPY);
}

lk::String ItemText(HWND page, int id) { return lk::win::WindowText(::GetDlgItem(page, id)); }

void DrawBannerText(HWND page, HDC dc, RECT area, int id, bool bold) {
  HWND item = ::GetDlgItem(page, id);
  if (item == nullptr) return;
  // The control's screen rectangle is converted into the banner's coordinates, because the drawing
  // goes to the banner's device context. The final 2 stands for the two corner points of the
  // rectangle.
  RECT place;
  ::GetWindowRect(item, &place);
  ::MapWindowPoints(nullptr, ::GetDlgItem(page, kIdBanner), reinterpret_cast<POINT*>(&place), 2);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(page, WM_GETFONT, 0, 0));
  LOGFONTW look = {};
  if (font != nullptr) ::GetObjectW(font, sizeof look, &look);
  if (bold) look.lfWeight = FW_BOLD;
  // The page font is copied with a changed weight, and used directly if the copy fails. The order
  // of the two declarations matters: select is destroyed first and puts the old font back before
  // the copy is deleted.
  lk::win::ScopedGdi<HFONT> drawn(::CreateFontIndirectW(&look));
  lk::win::ScopedSelect select(dc, drawn ? static_cast<HGDIOBJ>(drawn.Get()) : static_cast<HGDIOBJ>(font));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  const lk::String wide = lk::MarkedToWide(ItemText(page, id));
  // Only the left and top of the control count; the text may run to 4 pixels before the banner's
  // right edge, where an ellipsis cuts it.
  place.right = area.right - 4;
  ::DrawTextW(dc, wide.WideW(), wide.WideLength(), &place, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void DrawDecoration(HWND page, const DRAWITEMSTRUCT& item) {
  RECT area = item.rcItem;
  if (item.CtlID == kIdSideImage) {
    DrawScaled(item.hDC, PageBitmap(kSideImageBitmap), area);
    const uint8_t frame = GlobalSetupConfig().DialogImageFrame;
    if (frame == 1) {
      ::DrawEdge(item.hDC, &area, EDGE_SUNKEN, BF_RECT);
    } else if (frame == 2) {
      ::FrameRect(item.hDC, &area, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
  } else if (item.CtlID == kIdBanner) {
    // The image goes first, since it fills the whole area and would cover the texts.
    DrawScaled(item.hDC, PageBitmap(kBannerBitmap), area);
    DrawBannerText(page, item.hDC, area, kIdBannerText, true);
    DrawBannerText(page, item.hDC, area, kIdBannerSubtitle, false);
  }
}

// The small images of the buttons, scaled to 10 x 10 dialog units, one
// image list per resource; they live until the process ends.
HIMAGELIST ButtonImages(HWND page, int resource) {
  static HIMAGELIST lists[8] = {};
  // The resource number is also the index into the array, so this range check protects the access
  // below it.
  if (resource < 4 || resource > 7) return nullptr;
  // The cached list keeps the pixel size worked out for the first dialog that asked; later dialogs
  // get the same images.
  if (lists[resource] != nullptr) return lists[resource];
  RECT size = {0, 0, 10, 10};
  ::MapDialogRect(page, &size);
  const int width = size.right > 0 ? size.right : 16;
  const int height = size.bottom > 0 ? size.bottom : 16;
  HBITMAP scaled = static_cast<HBITMAP>(
      ::LoadImageW(Engine().Instance, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION));
  // Unlike the page images, a button image that failed to load is not remembered, so the next call
  // tries again.
  if (scaled == nullptr) return nullptr;
  HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
  // Magenta pixels become transparent. The list keeps its own copy of the image, which is why the
  // bitmap can be deleted right after.
  if (list != nullptr) ImageList_AddMasked(list, scaled, RGB(255, 0, 255));
  ::DeleteObject(scaled);
  lists[resource] = list;
  return list;
}

}  // namespace

INT_PTR RunPage(PageKind kind, DLGPROC procedure, LPARAM parameter) {
  const SetupConfig& config = GlobalSetupConfig();
  const int32_t variant = PageVariant(kind, config.Pages);
  const char* name = PageTemplateName(kind, variant);
  const DLGTEMPLATE* page = LoadPageTemplate(Engine().Instance, kind, variant);
  lk::win::PumpSome();
  // Without a template in memory the dialog is created from the module's resource of that name.
  // Either way the result is the value given to EndDialog; a dialog that cannot be created does
  // not yield IDOK, so callers testing for IDOK treat it like a cancel.
  if (page == nullptr) return ::DialogBoxParamA(Engine().Instance, name, Engine().InstallerWindow, procedure, parameter);
  return ::DialogBoxIndirectParamA(Engine().Instance, page, Engine().InstallerWindow, procedure, parameter);
}

void DecoratePageWithTexts(HWND page, const lk::String& header, const lk::String& subtitle) {
  const SetupConfig& config = GlobalSetupConfig();
  if (::GetDlgItem(page, kIdBanner) != nullptr) {
    // A configured banner text replaces the header on the banner only; the window title still
    // shows the header.
    SetControlText(page, kIdBannerText, config.BannerText.IsEmpty() ? header : config.BannerText);
    SetControlText(page, kIdBannerSubtitle, subtitle);
    lk::win::SetWindowTextMarked(page, header);
    ::InvalidateRect(::GetDlgItem(page, kIdBanner), nullptr, FALSE);
  } else {
    // A page without a banner has just its title bar to show text in, so the more specific
    // subtitle takes precedence there.
    lk::win::SetWindowTextMarked(page, subtitle.IsEmpty() ? header : subtitle);
  }
}

void DecoratePage(HWND page, int headerMessage, int subtitleMessage) {
  DecoratePageWithTexts(page, Message(headerMessage), Message(subtitleMessage));
  HWND owner = ::GetWindow(page, GW_OWNER);
  RECT pageRect, ownerRect;
  // A hidden or minimised owner has no useful position, so the page is then centred on the screen
  // instead.
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner) && ::GetWindowRect(owner, &ownerRect) &&
      ::GetWindowRect(page, &pageRect)) {
    const int width = pageRect.right - pageRect.left;
    const int height = pageRect.bottom - pageRect.top;
    // For an owner from 0 to 1920 and a page 500 wide, x is (1920 - 500) / 2 = 710. A page larger
    // than its owner can give a negative value, which is raised to 0 below.
    const int x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    const int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    ::SetWindowPos(page, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else {
    lk::win::CentreOnScreen(page);
  }
  // A page over a full-screen window must come to the front of it.
  ::SetForegroundWindow(page);
}

int SetButtonImage(HWND dialog, HWND button, int bitmap) {
  HIMAGELIST images = ButtonImages(dialog, bitmap);
  if (images == nullptr) return 0;
  BUTTON_IMAGELIST list = {};
  list.himl = images;
  list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
  list.margin = RECT{3, 0, 0, 0};
  // Returns 0 when the button does not accept the list, so a positive result means that the image
  // is in place.
  if (!::SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list))) return 0;
  int width = 0, height = 0;
  ImageList_GetIconSize(images, &width, &height);
  return width;
}

void SetButtonText(HWND page, int id, const lk::String& text, int bitmap) {
  HWND button = ::GetDlgItem(page, id);
  if (button == nullptr) return;
  lk::String caption = text;
  // The image is attached inside the condition, and only if that worked does the caption get a
  // space to separate it from the image. A bitmap number of 0 asks for no image.
  if (bitmap != 0 && GlobalSetupConfig().Flag2(kButtonImages) && SetButtonImage(page, button, bitmap) > 0)
    caption = lk::String(" ") + caption;
  // An empty text leaves the caption from the template, even if an image was added.
  if (!text.IsEmpty()) lk::win::SetWindowTextMarked(button, caption);
}

void SetNextCancel(HWND page, int nextMessage) {
  SetButtonText(page, kIdNext, Message(nextMessage), 4);
  SetButtonText(page, kIdCancel, Message(kMessagePageCancelButton), 5);
}

bool HandlePageMessage(HWND page, UINT message, WPARAM, LPARAM lParam, INT_PTR& result) {
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Other owner-drawn controls are left to the page's own procedure. When this returns true, the
    // procedure must return result unchanged.
    if (item->CtlID == kIdSideImage || item->CtlID == kIdBanner) {
      DrawDecoration(page, *item);
      result = TRUE;
      return true;
    }
  }
  return false;
}

int PageCommand(HWND page, WPARAM wParam) {
  int id = LOWORD(wParam);
  // Enter and Escape arrive as IDOK and IDCANCEL and are mapped to the page's own buttons, so
  // callers test one number for each.
  if (id == IDCANCEL) id = kIdCancel;
  if (id == IDOK) id = kIdNext;
  HWND control = ::GetDlgItem(page, id);
  // A disabled button yields 0, which matches no command. This keeps Escape or Enter from getting
  // past a button that the page has disabled.
  if (control != nullptr && !::IsWindowEnabled(control)) return 0;
  return id;
}

void SetControlText(HWND page, int id, const lk::String& text) { lk::win::SetItemText(page, id, text); }

lk::String ControlText(HWND page, int id) { return ItemText(page, id); }

}  // namespace sea::win
