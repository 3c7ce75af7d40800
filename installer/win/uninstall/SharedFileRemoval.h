// The log and the shared files: Install.LOG goes unless the product keeps
// it, and each shared file's count in "SharedDLLs" is taken back by one; a
// file whose count reaches zero is deleted.
#pragma once

namespace sea::win {

/// Deletes Install.LOG (unless kept) and takes back the shared-file counts
/// named by the "SharedFiles" value, then deletes that value.
void RemoveLogAndSharedFiles();

}  // namespace sea::win
