#include "installer/win/registration/Fonts.h"

#include "core/Path.h"
#include "core/win/FileSystem.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/ComponentRows.h"
#include "installer/MessageTable.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {

bool RegisterFont(const ArchiveEntry& entry, const lk::String& destination) {
  // The system finds a bare file name in the fonts folder, where the walk
  // wrote it.
  const lk::String fileName = lk::NamePart(destination);
  lk::win::WriteFontValue(entry.Text1, fileName);
  ::AddFontResourceA(fileName.c_str());
  if ((entry.Flags & kEntryPermanent) == 0) AppendProductFont(ProductFontsText(), entry.Text1, fileName);
  return true;
}

void BroadcastFontsChanged() {
  // A window that does not answer within a second is left behind rather
  // than holding up the installation.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
}

bool RemoveFont(const lk::String& fontName, const lk::String& fileName) {
  lk::win::DeleteFontValue(fontName);
  ::RemoveFontResourceA(fileName.c_str());
  const lk::String path = lk::JoinPath(lk::win::SystemFolder(lk::SpecialFolder::Fonts), fileName);
  if (!lk::FileExists(path)) return true;
  return lk::DeleteFileAt(path);
}

bool RemoveProductFonts(const lk::String& productFonts, bool ask) {
  constexpr int kMessageFontQuestion = 56;
  constexpr int kMessageFontCaption = 57;
  bool removed = false;
  for (const ProductFont& font : ParseProductFonts(productFonts)) {
    if (ask && !AskYesNo(FormatMessageText(Message(kMessageFontQuestion), font.Name),
                         Message(kMessageFontCaption).c_str()))
      continue;
    RemoveFont(font.Name, font.FileName);
    removed = true;
  }
  return removed;
}

}  // namespace sea::win
