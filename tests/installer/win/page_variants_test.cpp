// The wizard's page variants built at run time against every variant as the
// resource compiler writes it (tests/installer/win/wizard_variants.rc, linked
// into this suite): the same bytes, so the pages are the same windows. And
// the loader: a template stored under a variant's own name is used as it is.
#include "installer/PageVariants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/win/WinApi.h"
#include "installer/WizardRules.h"
#include "installer/win/wizard/PageTemplate.h"

namespace sea::win {
namespace {

std::string Stored(const char* name) {
  HINSTANCE self = ::GetModuleHandleA(nullptr);
  HRSRC found = ::FindResourceA(self, name, MAKEINTRESOURCEA(5));
  if (found == nullptr) return {};
  const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(self, found)));
  return std::string(bytes, ::SizeofResource(self, found));
}

constexpr PageKind kVariedPages[] = {PageKind::kLanguage,    PageKind::kGreeting,  PageKind::kLicence,
                                     PageKind::kReadme,      PageKind::kDestination, PageKind::kStartMenu,
                                     PageKind::kFinish,      PageKind::kProgress};

TEST(PageVariants, EveryVariantIsTheResourceCompilersBytes) {
  for (PageKind kind : kVariedPages) {
    const bool hasPlain = std::string(PageTemplateName(kind, 0)) != PageTemplateName(kind, 1);
    const int from = hasPlain ? 0 : 1;
    const std::string source = Stored(PageTemplateName(kind, from));
    ASSERT_FALSE(source.empty()) << PageTemplateName(kind, from);
    for (int to = from; to <= 2; ++to) {
      const std::string expected = Stored(PageTemplateName(kind, to));
      ASSERT_FALSE(expected.empty()) << PageTemplateName(kind, to);
      lk::String built;
      ASSERT_TRUE(BuildPageVariant(reinterpret_cast<const uint8_t*>(source.data()),
                                   static_cast<int32_t>(source.size()), from, to, built));
      EXPECT_EQ(expected, std::string(built.Data(), built.Length())) << PageTemplateName(kind, to);
    }
  }
}

TEST(PageVariants, CutOrForeignTemplatesAreRefused) {
  const std::string source = Stored("ChooseDirDlg2");
  ASSERT_FALSE(source.empty());
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source.data());
  lk::String built;
  // Cut anywhere: refused, never read past the end (a copy of exactly that
  // length, so a read beyond it would be seen by the heap checks of Wine).
  for (size_t cut = 0; cut < source.size(); ++cut) {
    std::string shorter = source.substr(0, cut);
    EXPECT_FALSE(BuildPageVariant(reinterpret_cast<const uint8_t*>(shorter.data()), static_cast<int32_t>(cut), 0,
                                  2, built))
        << cut;
    EXPECT_TRUE(built.IsEmpty());
  }
  std::string plainDialog = source;
  plainDialog[2] = 0;  // not an extended template
  EXPECT_FALSE(BuildPageVariant(reinterpret_cast<const uint8_t*>(plainDialog.data()),
                                static_cast<int32_t>(plainDialog.size()), 0, 1, built));
  EXPECT_FALSE(BuildPageVariant(bytes, static_cast<int32_t>(source.size()), 0, 3, built));
  EXPECT_FALSE(BuildPageVariant(nullptr, 0, 0, 1, built));
}

TEST(PageVariants, AStoredVariantIsUsedAsItIs) {
  // This suite stores every variant, so the loader hands out the resources.
  HINSTANCE self = ::GetModuleHandleA(nullptr);
  for (int variant = 0; variant <= 2; ++variant) {
    const DLGTEMPLATE* page = LoadPageTemplate(self, PageKind::kLicence, variant);
    const std::string stored = Stored(PageTemplateName(PageKind::kLicence, variant));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(0, std::memcmp(page, stored.data(), stored.size()));
  }
  EXPECT_EQ(nullptr, LoadPageTemplate(::GetModuleHandleA("kernel32.dll"), PageKind::kLicence, 2));
}

}  // namespace
}  // namespace sea::win
