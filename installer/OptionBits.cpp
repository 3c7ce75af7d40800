/*
 * Maps option names to bits of the two product words and back, and derives the default value of
 * both words, all from one constant table. The lookups and the default builders each scan that
 * table from its first row, so a new row reaches all of them without further edits. A bit is
 * identified by its word and its number together, since the numbering starts again at 0 in the
 * second word. The table never changes at run time, so the functions can be called in any order
 * and the rows they return stay valid.
 */
#include "installer/OptionBits.h"

#include <cstring>

namespace sea {
namespace {

// Short names that keep the table readable. A row's first field must match the enum its bit
// constant comes from: both enums convert to a plain number, so the compiler would accept a mix-up
// and the option would land in the wrong word.
constexpr OptionWord F = OptionWord::Flags;
constexpr OptionWord F2 = OptionWord::Flags2;

// Defaults give a sound installer from a bare project: compressed and
// checksummed payload, an uninstaller copied without the payload, a
// destination page and a progress dialog.
constexpr OptionBit kTable[] = {
    {F, kMustUninstallFirst, "must_uninstall_first", "an earlier installation must be uninstalled first", false, false},
    {F, kUninstallStartMenuShortcut, "uninstall_start_menu_shortcut", "Start-menu shortcut to the uninstaller", false, false},
    {F, kUninstaller, "uninstaller", "install an uninstaller and a Windows uninstall entry", true, false},
    {F, kGreetingInAutomaticMode, "greeting_in_automatic_mode", "show the greeting page even in automatic mode", false, false},
    {F, kAskBeforeRemovingFonts, "ask_before_removing_fonts", "uninstaller asks before removing each font", false, false},
    {F, kCompress, "compress", "compress the archive blocks", true, false},
    {F, kAlwaysLog, "always_log", "always write Install.LOG, not only after failures", false, false},
    {F, kDestinationPage, "destination_page", "show the destination folder page", true, false},
    {F, kSingleInstance, "single_instance", "refuse to run while another installer runs", false, false},
    {F, kUninstallAutomatic, "uninstall_automatic", "the uninstaller runs in automatic mode", false, false},
    {F, kDeleteInstallFolder, "delete_install_folder", "uninstaller deletes the whole installation folder", false, false},
    {F, kDeferNewLockedFiles, "defer_new_locked_files", "replace unwritable new files at the next restart as well", false, false},
    {F, kAddToPath, "add_to_path", "add the installation folder to the system PATH", false, false},
    {F, kRebootRequired, "reboot_required", "a restart is required after the installation", false, true},
    {F, kSaveBackgroundBitmap, "save_background_bitmap", "keep the background bitmap for the uninstaller window", false, false},
    {F, kAddOnProduct, "add_on_product", "the product is an add-on to a master product", false, false},
    {F, kAskBeforeRemovingShared, "ask_before_removing_shared", "uninstaller asks before deleting unused shared files", false, false},
    {F, kVerifyWrittenFiles, "verify_written_files", "read every written file back and compare it", false, false},
    {F, kClearReadOnly, "clear_read_only", "clear read-only, hidden and system attributes before overwriting", false, false},
    {F, kLogInstalledFiles, "log_installed_files", "log a line for every installed file and shortcut", false, false},
    {F, kNoCancelButton, "no_cancel_button", "disable Cancel on the progress dialog", false, false},
    {F, kNoFinishPage, "no_finish_page", "no finish page after the installation", false, false},
    {F, kPreBatchHidden, "pre_batch_hidden", "run the pre-installation batch hidden", false, false},
    {F, kPostBatchHidden, "post_batch_hidden", "run the post-installation batch hidden", false, false},
    {F, kExitBatchHidden, "exit_batch_hidden", "run the installation-exit batch hidden", false, false},
    {F, kUninstallBatch1Hidden, "uninstall_batch1_hidden", "run the first uninstall batch hidden", false, false},
    {F, kUninstallBatch2Hidden, "uninstall_batch2_hidden", "run the second uninstall batch hidden", false, false},
    {F, kNoEarlierInstallQuestion, "no_earlier_install_question", "no question when an earlier installation is found", false, false},
    {F, kNoWindow, "no_window", "no full-screen installer window", false, false},
    {F, kConfirmDestination, "confirm_destination", "ask to confirm the destination folder", false, false},
    {F, kVerifyChecksums, "verify_checksums", "verify the image and archive block checksums", true, false},
    {F, kDesktopUninstallShortcut, "desktop_uninstall_shortcut", "desktop shortcut to the uninstaller", false, false},
    {F, kStartMenuPage, "start_menu_page", "show the Start-menu folder page", false, false},
    {F, kErrorBoxesInAutomaticMode, "error_boxes_in_automatic_mode", "show error boxes in automatic mode too", false, false},
    {F, kCompareVersions, "compare_versions", "the earlier-installation question compares versions", false, false},
    {F, kRefuseNetworkDestination, "refuse_network_destination", "refuse network drives and UNC paths as destination", false, false},
    {F, kUninstallShortcutInDataFolder, "uninstall_shortcut_in_data_folder", "uninstaller shortcut inside the uninstall data folder", false, false},
    {F, kMaximisedWindow, "maximised_window", "show the installer window maximised", false, false},
    {F, kAskBeforeRestart, "ask_before_restart", "ask before restarting Windows even in automatic mode (without it, automatic mode restarts at once when a file waits for the restart)", false, false},
    {F, kFixedLanguageTitle, "fixed_language_title", "the language dialog leaves the window title alone", false, false},
    {F, kNoGreeting, "no_greeting", "no greeting page in normal mode", false, false},
    {F, kAskBeforeUpgrade, "ask_before_upgrade", "ask before upgrading versions older than min_upgrade_version", false, false},
    {F, kUninstallRebootRequired, "uninstall_reboot_required", "the uninstallation needs a restart", false, true},
    {F, kReadmeFiles, "readme_files", "write the readme texts as files into the installation folder", false, false},
    {F, kLicenceFiles, "licence_files", "write the licence texts as files into the installation folder", false, false},
    {F, kHideFileNames, "hide_file_names", "progress shows a fixed text instead of file names", false, false},
    {F, kGrantFolderRights, "grant_folder_rights", "give everyone full access to the installation folder", false, false},
    {F, kProgressDialog, "progress_dialog", "show the progress dialog", true, false},
    {F, kRestartMarker, "restart_marker", "write reboot.dat until the next restart", false, false},
    {F, kKeepLog, "keep_log", "uninstaller keeps Install.LOG", false, false},
    {F, kRefuseRemovableDestination, "refuse_removable_destination", "refuse removable drives as destination", false, false},
    {F, kNoUninstallerOnRemovable, "no_uninstaller_on_removable", "no uninstaller when installing to a removable drive", false, false},
    {F, kOfferShowLog, "offer_show_log", "finish page offers to show the installation log", false, false},
    {F, kBindImages, "bind_images", "bind installed executables", false, false},
    {F, kLogShortcut, "log_shortcut", "Start-menu shortcut to the installation log", false, false},
    {F, kUpgradeBatchHidden, "upgrade_batch_hidden", "run the upgrade batch hidden", false, false},
    {F, kReinstallBatchHidden, "reinstall_batch_hidden", "run the reinstall batch hidden", false, false},
    {F, kSharedFolderWritable, "shared_folder_writable", "make the shared folder writable for all users", false, false},
    {F2, kReinstallBatchSameVersionOnly, "reinstall_batch_same_version_only", "the reinstall batch runs only for the same version", false, false},
    {F2, kRestorePoint, "restore_point", "create a system restore point", false, false},
    {F2, kCheckRunProgram, "check_run_program", "finish page: run the program is checked", false, false},
    {F2, kCheckOpenFile, "check_open_file", "finish page: open the file is checked", false, false},
    {F2, kCheckOpenSecondFile, "check_open_second_file", "finish page: open the second file is checked", false, false},
    {F2, kUninstallerWithoutPayload, "uninstaller_without_payload", "the uninstaller is the image without the payload", true, false},
    {F2, kLogPreBatch, "log_pre_batch", "capture the pre-installation batch output in the log", false, false},
    {F2, kLogPostBatch, "log_post_batch", "capture the post-installation batch output in the log", false, false},
    {F2, kLogUpgradeBatch, "log_upgrade_batch", "capture the upgrade batch output in the log", false, false},
    {F2, kLogReinstallBatch, "log_reinstall_batch", "capture the reinstall batch output in the log", false, false},
    {F2, kButtonImages, "button_images", "buttons carry small images", false, false},
    {F2, kNoShortcutsOnRemovable, "no_shortcuts_on_removable", "no shortcuts when installing to removable or CD-ROM drives", false, false},
    {F2, kDeploymentExitCodes, "deployment_exit_codes", "exit codes for deployment tools (0, 3010, 1602, 1603, ...); no automatic restart", false, false},
};

// Taken from the array's size at compile time, so adding or removing a row needs no second edit
// here.
constexpr int kCount = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));

}  // namespace

// Hands out the first row of static storage: the pointer stays valid for the whole run and must
// not be freed. There is no terminating row, so a caller walks the indexes 0 to OptionBitCount() -
// 1.
const OptionBit* OptionBitTable() { return kTable; }

// The count covers both words together. It says nothing about the highest bit number, because the
// numbering has gaps, such as bit 13 of Flags and bits 12 to 19 of Flags2.
int OptionBitCount() { return kCount; }

// Compares the name with one row after another, byte for byte, and returns the first match.
// "compress" gives the row for bit 5 of Flags, while "Compress" gives nullptr. The row carries the
// word as well as the bit, and a caller that sets the option needs both.
const OptionBit* FindOptionBit(const char* name) {
  // strcmp has undefined behaviour on a null pointer, so a null name is answered like an unknown
  // one.
  if (name == nullptr) return nullptr;
  for (const OptionBit& row : kTable) {
    // Names must stay unique over both words: a second row with the same name could never be found
    // by name, though its default would still count in the default builders.
    if (std::strcmp(row.Name, name) == 0) return &row;
  }
  return nullptr;
}

// The reverse lookup, from a position to its row. Both parts of the key matter: bit 5 is
// "compress" in Flags but "uninstaller_without_payload" in Flags2.
const OptionBit* FindOptionBit(OptionWord word, int bit) {
  for (const OptionBit& row : kTable) {
    // The row's bit widens to int for the comparison, so a negative number or one past the word's
    // width simply matches no row and needs no range check.
    if (row.Word == word && row.Bit == bit) return &row;
  }
  // Also reached for gaps in the numbering, such as bit 30 of Flags, so callers must test the
  // result before reading from it.
  return nullptr;
}

// Collects the default-on rows of the first word into one value. With the present rows these are
// bits 2, 5, 7, 32 and 51, which gives 0x00080001000000A4. Changing a row's DefaultOn is enough to
// change the result.
uint64_t DefaultProductFlags() {
  uint64_t flags = 0;
  for (const OptionBit& row : kTable) {
    // The 1 must be 64 bits wide before the shift: shifting a 32-bit int by 32 or 51 is undefined,
    // and both occur among the defaults.
    if (row.Word == OptionWord::Flags && row.DefaultOn) flags |= uint64_t{1} << row.Bit;
  }
  return flags;
}

// The same scan for the second word, where bit 5 alone is on by default, giving 0x20.
uint32_t DefaultProductFlags2() {
  uint32_t flags = 0;
  for (const OptionBit& row : kTable) {
    // The word is tested before the shift, which keeps out Flags rows: their bit numbers go up to
    // 62, too far for a 32-bit value.
    if (row.Word == OptionWord::Flags2 && row.DefaultOn) flags |= uint32_t{1} << row.Bit;
  }
  return flags;
}

}  // namespace sea
