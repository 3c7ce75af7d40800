// Installers that a signing tool changed afterwards, and the record list
// that carries the builder's signed uninstaller. The signature itself is a
// stand-in here (the end-to-end test signs for real with osslsigncode): what
// matters to the engine is where a signing tool writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/Inspect.h"
#include "builder/PayloadWriter.h"
#include "builder/PeWriter.h"
#include "builder/Project.h"
#include "builder/SignatureInfo.h"
#include "builder/Signing.h"
#include "installer/ImageSignature.h"
#include "installer/PayloadExtras.h"
#include "installer/PayloadFormat.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::MakeEngineImage;
using builder_test::TempFolder;
using builder_test::kTestPeOffset;

constexpr size_t kCertificateDirectory = kTestPeOffset + 152;

// What a signing tool does to a file: pads it to eight bytes, appends a
// certificate table, points data directory 4 at it and rewrites the PE
// checksum.
std::vector<uint8_t> FakeSign(std::vector<uint8_t> file, size_t padding = 0) {
  file.resize(file.size() + padding, 0);
  const uint32_t offset = static_cast<uint32_t>(file.size());
  std::vector<uint8_t> table(600, 0x5A);
  WriteU32(table, 0, static_cast<uint32_t>(table.size()));
  file.insert(file.end(), table.begin(), table.end());
  WriteU32(file, kCertificateDirectory, offset);
  WriteU32(file, kCertificateDirectory + 4, static_cast<uint32_t>(table.size()));
  WriteU32(file, kTestPeOffset + 88, 0x00ABCDEF);
  return file;
}

class SignedInstaller : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("app/a.txt", std::string(3000, 'a')); }

  BuiltInstaller Build(const std::string& options = "", const std::vector<uint8_t>& extras = {}) {
    Diagnostics diagnostics;
    Project project = ReadProjectText(folder_.Join("p.toml"),
                                      "[product]\nname = \"Signed\"\nversion = \"1\"\npublisher = \"T\"\n" + options +
                                          "[[file]]\nsource = \"app\"\nname = \"\"\n",
                                      diagnostics);
    EXPECT_FALSE(diagnostics.HasErrors());
    BuiltInstaller built;
    EXPECT_TRUE(BuildInstaller(project, MakeEngineImage(), 1700000000, built, diagnostics, extras));
    return built;
  }

  TempFolder folder_;
};

TEST_F(SignedInstaller, SigningAfterwardsKeepsChecksumsAndGivesAnUnsignedUninstaller) {
  for (const char* options : {"", "external_archive = true\n"}) {
    SCOPED_TRACE(options);
    const BuiltInstaller built = Build(options);
    Inspection unsigned_;
    ASSERT_TRUE(InspectInstaller(built.Image, unsigned_)) << unsigned_.Problem;
    for (size_t padding : {0, 4}) {
      Inspection signed_;
      ASSERT_TRUE(InspectInstaller(FakeSign(built.Image, padding), signed_)) << signed_.Problem << " " << signed_.Code;
      EXPECT_TRUE(signed_.InstallerSignature.Signed);
      EXPECT_FALSE(unsigned_.InstallerSignature.Signed);
      // The uninstaller is the one made from the unsigned file: no table,
      // no padding, no directory entry, no checksum.
      EXPECT_EQ(signed_.UninstallerImage, unsigned_.UninstallerImage);
      EXPECT_EQ(ReadU32(signed_.UninstallerImage, kCertificateDirectory), 0u);
      EXPECT_EQ(ReadU32(signed_.UninstallerImage, kTestPeOffset + 88), 0u);
      EXPECT_FALSE(signed_.UninstallerSignature.Signed);
    }
  }
}

TEST_F(SignedInstaller, ChangesOutsideTheSignatureFieldsStillFailTheImageCheck) {
  std::vector<uint8_t> file = FakeSign(Build().Image);
  file[kTestPeOffset + 160] ^= 1;  // the data directory behind the certificate's
  Inspection result;
  EXPECT_FALSE(InspectInstaller(file, result));
  EXPECT_EQ(result.Code, sea::kCorruptImageChecksum);
}

TEST_F(SignedInstaller, AnEntryThatIsNotAtTheEndIsNoSignature) {
  // A directory pointing into the sections is not a signing tool's table:
  // the bytes count as they are, and the image check fails as before.
  std::vector<uint8_t> file = Build().Image;
  WriteU32(file, kCertificateDirectory, 0x200);
  WriteU32(file, kCertificateDirectory + 4, 0x100);
  Inspection result;
  EXPECT_FALSE(InspectInstaller(file, result));
  EXPECT_EQ(result.Code, sea::kCorruptImageChecksum);
  EXPECT_FALSE(result.InstallerSignature.Signed);
}

TEST_F(SignedInstaller, StoredUninstallerIsWhatTheEngineWrites) {
  std::vector<uint8_t> uninstaller;
  std::string error;
  ASSERT_TRUE(DeriveUninstallerImage(MakeEngineImage(), uninstaller, error)) << error;
  // The derived image equals the one cut out of any built installer.
  Inspection plain;
  ASSERT_TRUE(InspectInstaller(Build().Image, plain));
  EXPECT_EQ(plain.UninstallerImage, uninstaller);

  const std::vector<uint8_t> signedImage = FakeSign(uninstaller);
  std::vector<uint8_t> extras;
  ASSERT_TRUE(StoredUninstallerRecords(signedImage, extras, error)) << error;
  EXPECT_LT(extras.size(), signedImage.size());
  const BuiltInstaller built = Build("", extras);
  Inspection result;
  ASSERT_TRUE(InspectInstaller(built.Image, result)) << result.Problem;
  EXPECT_TRUE(result.StoredUninstaller);
  EXPECT_EQ(result.UninstallerImage, signedImage);
  EXPECT_TRUE(result.UninstallerSignature.Signed);
  EXPECT_EQ(result.UninstallerSignature.Signer, "");  // the stand-in table holds no certificate

  // A damaged stored image is refused, not written.
  std::vector<uint8_t> damaged = built.Image;
  const size_t at = std::search(damaged.begin() + built.RawOffset, damaged.end(), extras.begin(), extras.end()) -
                    damaged.begin();
  ASSERT_LT(at, damaged.size());
  damaged[at + 40] ^= 1;
  Inspection refused;
  EXPECT_FALSE(InspectInstaller(damaged, refused));
  EXPECT_EQ(refused.Code, sea::kCorruptPayloadExtras);
}

TEST(PayloadExtras, ReadsOldPayloadsAndRefusesDamagedLists) {
  const uint8_t data[] = {1, 2, 3, 4, 5};
  const sea::PayloadExtraRecord records[] = {{77, data, 2}, {sea::kExtraSignedUninstaller, data, 5}};
  const lk::String list = sea::WritePayloadExtras(records, 2);
  sea::PayloadExtras extras;
  ASSERT_EQ(sea::ReadPayloadExtras(list.Bytes(), list.Length(), extras), 0);
  ASSERT_TRUE(extras.HasSignedUninstaller());  // the unknown kind 77 is skipped
  EXPECT_EQ(extras.SignedUninstallerSize, 5);
  EXPECT_EQ(extras.SignedUninstaller[4], 5);
  lk::String image;
  EXPECT_EQ(sea::DecodeSignedUninstaller(extras, image), sea::kCorruptPayloadExtras) << "not a compressed block";

  // Zero padding (an installer built before the list) and too few bytes: no list.
  const uint8_t zeros[16] = {};
  EXPECT_EQ(sea::ReadPayloadExtras(zeros, sizeof zeros, extras), 0);
  EXPECT_FALSE(extras.HasSignedUninstaller());
  EXPECT_EQ(sea::ReadPayloadExtras(list.Bytes(), 4, extras), 0);

  // Every cut inside the list and every changed byte behind the magic is refused.
  for (int32_t n = 8; n < list.Length(); ++n)
    EXPECT_EQ(sea::ReadPayloadExtras(list.Bytes(), n, extras), sea::kCorruptPayloadExtras) << "cut at " << n;
  for (int32_t i = 4; i < list.Length(); ++i) {
    // The records' kinds (bytes 8 and 22 on): any kind reads.
    if ((i >= 8 && i < 12) || (i >= 22 && i < 26)) continue;
    lk::String bad = list;
    bad.Data()[i] ^= 0x40;
    EXPECT_EQ(sea::ReadPayloadExtras(bad.Bytes(), bad.Length(), extras), sea::kCorruptPayloadExtras) << "byte " << i;
  }
}

TEST(SignatureInfo, UnreadableTablesGiveNoName) {
  std::vector<uint8_t> table(64, 0);
  EXPECT_EQ(SignerFromCertificateTable(nullptr, 0), "");
  EXPECT_EQ(SignerFromCertificateTable(table.data(), table.size()), "");
  WriteU32(table, 0, 64);
  table[6] = 2;
  // A DER length that claims more than there is.
  table[8] = 0x30;
  table[9] = 0x84;
  table[10] = 0x7F;
  EXPECT_EQ(SignerFromCertificateTable(table.data(), table.size()), "");
}

}  // namespace
}  // namespace builder
