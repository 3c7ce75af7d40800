// The staging folder entries are written in: where the partial file goes,
// what is left when the walk ends, how a leftover of an interrupted run is
// cleaned up, and the fall-backs where the staging folder cannot serve.
#include "installer/win/StagingFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/win/EntryWriter.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

// True when the folder's list holds an entry that does not propagate.
bool KeepsPropagationFlag(const std::wstring& folder) {
  alignas(8) uint8_t buffer[4096];
  DWORD needed = 0;
  if (!::GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(buffer, &present, &acl, &defaulted) || !present || acl == nullptr) return false;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (::GetAce(acl, i, &ace) && (static_cast<ACE_HEADER*>(ace)->AceFlags & NO_PROPAGATE_INHERIT_ACE) != 0) return true;
  }
  return false;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class StagingFoldersTest : public testing::Test {
 protected:
  void SetUp() override { ResetInstallRunForTesting(); }
  void TearDown() override { RemoveStagingFolders(); }
  bool Write(const lk::String& path, const std::string& data) {
    bool deferred = false;
    return WriteEntryFile(path, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()),
                          StampRecord{2022, 7, 8, 9, 10, 12}, summary_, 0xFFFFFFFFu, false, deferred);
  }
  lk::test::TempFolder folder_;
  lk::String summary_;
};

TEST_F(StagingFoldersTest, EntriesAreWrittenInAHiddenStagingFolderThatGoesWithTheNextFolder) {
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"a").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"b").c_str(), nullptr));
  EXPECT_STREQ(folder_.Narrow(L"a\\.~brisolt\\one.txt").c_str(), StagedEntryPath(folder_.Narrow(L"a\\one.txt")).c_str());
  const DWORD attributes = ::GetFileAttributesW(folder_.WideOf(L"a\\.~brisolt").c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_HIDDEN);

  ASSERT_TRUE(Write(folder_.Narrow(L"a\\one.txt"), "one"));
  ASSERT_TRUE(Write(folder_.Narrow(L"a\\two.txt"), "two"));
  EXPECT_EQ("one", lk::test::ReadWholeFile(folder_.WideOf(L"a\\one.txt")));
  EXPECT_TRUE(Names(folder_.WideOf(L"a\\.~brisolt")).empty());
  // An entry of another folder retires the first folder's staging folder.
  ASSERT_TRUE(Write(folder_.Narrow(L"b\\three.txt"), "three"));
  EXPECT_EQ((std::vector<std::wstring>{L"one.txt", L"two.txt"}), Names(folder_.WideOf(L"a")));
  EXPECT_TRUE(Exists(folder_.WideOf(L"b\\.~brisolt")));
  RemoveStagingFolders();
  EXPECT_EQ(std::vector<std::wstring>{L"three.txt"}, Names(folder_.WideOf(L"b")));
  EXPECT_STREQ("", summary_.c_str());
}

TEST_F(StagingFoldersTest, LeftoversOfAnInterruptedRunAreDeleted) {
  // A staging folder with a read-only partial file, and a partial file of
  // the earlier form beside its target: the rerun's write removes both
  // kinds (the second through the walk's own clean-up, here by hand).
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L".~brisolt").c_str(), nullptr));
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L".~brisolt\\big.bin"), "cut sh"));
  ASSERT_TRUE(::SetFileAttributesW(folder_.WideOf(L".~brisolt\\big.bin").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L".~brisolt\\other.dll"), "cut"));
  ASSERT_TRUE(Write(folder_.Narrow(L"big.bin"), "whole"));
  EXPECT_EQ("whole", lk::test::ReadWholeFile(folder_.WideOf(L"big.bin")));
  EXPECT_TRUE(Names(folder_.WideOf(L".~brisolt")).empty());
  RemoveStagingFolders();
  EXPECT_EQ(std::vector<std::wstring>{L"big.bin"}, Names(folder_.Wide()));

  // The uninstaller's clean-up of a folder: the staging folder goes, a
  // missing one is no failure.
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L".~brisolt").c_str(), nullptr));
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L".~brisolt\\big.bin"), "cut"));
  EXPECT_TRUE(RemoveLeftoverStaging(folder_.Narrow()));
  EXPECT_FALSE(Exists(folder_.WideOf(L".~brisolt")));
  EXPECT_TRUE(RemoveLeftoverStaging(folder_.Narrow()));
}

TEST_F(StagingFoldersTest, APartialFileFoundInTheStagingFolderIsReplacedByANewOne) {
  const lk::String staged = StagedEntryPath(folder_.Narrow(L"x.txt"));
  std::wstring wide(staged.c_str(), staged.c_str() + staged.Length());
  ASSERT_TRUE(lk::test::WriteWholeFile(wide, "a much longer stale content"));
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(Write(folder_.Narrow(L"x.txt"), "new"));
  EXPECT_EQ("new", lk::test::ReadWholeFile(folder_.WideOf(L"x.txt")));
  EXPECT_FALSE(Exists(wide));
}

TEST_F(StagingFoldersTest, WhereTheStagingFolderCannotServeThePartialFileGoesBesideTheTarget) {
  // A folder of that name holding a folder that is not this engine's: it
  // stays untouched, and the entries of that folder are written beside
  // their targets.
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"kept").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"kept\\.~brisolt").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"kept\\.~brisolt\\mine").c_str(), nullptr));
  EXPECT_STREQ(folder_.Narrow(L"kept\\a.txt.~brisolt").c_str(), StagedEntryPath(folder_.Narrow(L"kept\\a.txt")).c_str());
  ASSERT_TRUE(Write(folder_.Narrow(L"kept\\a.txt"), "a"));
  EXPECT_TRUE(Exists(folder_.WideOf(L"kept\\.~brisolt\\mine")));
  EXPECT_EQ((std::vector<std::wstring>{L".~brisolt", L"a.txt"}), Names(folder_.WideOf(L"kept")));

  // Near the length limit: the staging folder's longer name first gives
  // way to the partial name beside the target, then to the target itself.
  const size_t base = folder_.Wide().size() + 1;
  ASSERT_LT(base + 40, 259u);
  const std::wstring beside(259 - base - 9, L'n');  // "<name>.~brisolt" just fits
  const std::wstring itself(259 - base, L'm');      // only the name itself fits
  EXPECT_STREQ(folder_.Narrow(beside + L".~brisolt").c_str(), StagedEntryPath(folder_.Narrow(beside)).c_str());
  EXPECT_STREQ(folder_.Narrow(itself).c_str(), StagedEntryPath(folder_.Narrow(itself)).c_str());
  for (const std::wstring& name : {beside, itself}) {
    ASSERT_TRUE(Write(folder_.Narrow(name), "long"));
    EXPECT_EQ("long", lk::test::ReadWholeFile(folder_.WideOf(name)));
  }
  RemoveStagingFolders();
  EXPECT_EQ((std::vector<std::wstring>{L"kept", itself, beside}).size(), Names(folder_.Wide()).size());
  EXPECT_FALSE(Exists(folder_.WideOf(L".~brisolt")));
  EXPECT_STREQ("", summary_.c_str());
}

TEST_F(StagingFoldersTest, AFolderWhosePermissionsReachOnlyItsOwnFilesIsWrittenBesideTheTarget) {
  // An entry of the folder's list that passes to the files in the folder
  // but no further (no propagation) would not reach a file made in the
  // staging folder.
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"strict").c_str(), nullptr));
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  alignas(8) uint8_t aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  ASSERT_TRUE(::InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE, GENERIC_ALL,
                                      everyone));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  const bool set = ::SetFileSecurityW(folder_.WideOf(L"strict").c_str(), DACL_SECURITY_INFORMATION, &descriptor);
  ::FreeSid(everyone);
  // Wine answers a folder's list from what it stored, when the file system
  // keeps extended attributes; else the set is taken and forgotten.
  if (!set || !KeepsPropagationFlag(folder_.WideOf(L"strict"))) GTEST_SKIP() << "the file system keeps no permissions";
  EXPECT_STREQ(folder_.Narrow(L"strict\\s.txt.~brisolt").c_str(),
               StagedEntryPath(folder_.Narrow(L"strict\\s.txt")).c_str());
  EXPECT_FALSE(Exists(folder_.WideOf(L"strict\\.~brisolt")));
}

}  // namespace
}  // namespace sea::win
