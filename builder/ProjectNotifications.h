// The project's addresses: the notification requests under [final] and the
// crash reporter's form under [crash_report]. Nothing is requested or sent
// unless the publisher names an address here.
#pragma once

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// notify_upgrade, notify_downgrade, notify_reinstall, notify_install and
/// notify_uninstall; the first four earlier names (notify_success,
/// notify_failure, notify_cancel, notify_refused) are still read into the
/// same places, with a warning.
void ReadNotificationAddresses(TomlReader& final, Project& project);

/// url, sender, header, maker and label of the crash report.
void ReadCrashReport(TomlReader& crash, Project& project);

}  // namespace builder
