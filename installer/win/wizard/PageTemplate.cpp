#include "installer/win/wizard/PageTemplate.h"

#include <cstring>

#include "installer/PageVariants.h"

namespace sea::win {

namespace {

constexpr int kKinds = static_cast<int>(PageKind::kMustUninstall) + 1;

const uint8_t* FindTemplate(HINSTANCE instance, const char* name, int32_t& length) {
  HRSRC found = ::FindResourceA(instance, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
  HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
  if (loaded == nullptr) return nullptr;
  length = static_cast<int32_t>(::SizeofResource(instance, found));
  return static_cast<const uint8_t*>(::LockResource(loaded));
}

}  // namespace

const DLGTEMPLATE* LoadPageTemplate(HINSTANCE instance, PageKind kind, int32_t variant) {
  // Built variants, per page kind and variant; the wizard runs on one thread.
  static lk::String built[kKinds][3];
  const int32_t v = variant == 0 || variant == 1 ? variant : 2;
  const char* name = PageTemplateName(kind, v);
  int32_t length = 0;
  if (const uint8_t* stored = FindTemplate(instance, name, length)) return reinterpret_cast<const DLGTEMPLATE*>(stored);

  lk::String& page = built[static_cast<int>(kind)][v];
  if (page.IsEmpty()) {
    // The first variant stored: the plain one, or the side-image one where
    // the page has no plain variant (both names are then the same).
    const char* plain = PageTemplateName(kind, 0);
    const int32_t from = std::strcmp(plain, PageTemplateName(kind, 1)) == 0 ? 1 : 0;
    const uint8_t* source = FindTemplate(instance, plain, length);
    if (source == nullptr || from == v || !BuildPageVariant(source, length, from, v, page)) return nullptr;
  }
  return reinterpret_cast<const DLGTEMPLATE*>(page.Data());
}

}  // namespace sea::win
