// What a notification request asks for: the address a run's outcome picks,
// with the product version put in.
#pragma once

#include <array>

#include "core/String.h"
#include "installer/DestinationRules.h"

namespace sea {

/// The address with every "%version%" replaced by `version`.
lk::String NotificationAddress(const lk::String& configured, const lk::String& version);

/// The address of an installation's outcome among the four configured ones
/// (upgrade, downgrade, reinstallation, first installation, in that order).
const lk::String& OutcomeNotificationAddress(const std::array<lk::String, 4>& addresses, InstallOutcome outcome);

}  // namespace sea
