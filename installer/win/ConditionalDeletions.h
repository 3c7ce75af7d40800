// Applying the configured conditional deletions (SetupConfig's
// ConditionalDeletions) in one of the two passes.
#pragma once

namespace sea::win {

/// Runs every record that carries the pass's bit (4 install, 8 uninstall)
/// over the files its path names. The install pass writes its lines to the
/// log body and its failures to the failure summary and sets ProductFlags
/// bit 14 when it registered a deletion for the next restart; the uninstall
/// pass is silent, sets bit 45 instead and drops the records it carried
/// out, so that only what is left is written back to the uninstall data.
/// A date condition whose value is no date ends the program (code 65).
void RunConditionalDeletions(bool installPass);

}  // namespace sea::win
