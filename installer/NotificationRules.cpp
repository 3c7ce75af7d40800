/*
 * Picks the configured address for a run's outcome and fills the product version into an address.
 */
#include "installer/NotificationRules.h"

namespace sea {

lk::String NotificationAddress(const lk::String& configured, const lk::String& version) {
  static const char kMarker[] = "%version%";
  constexpr int32_t kMarkerLength = sizeof kMarker - 1;
  lk::String address;
  int32_t pos = 0;
  for (int32_t found = configured.Find(kMarker, 0); found >= 0; found = configured.Find(kMarker, pos)) {
    address.Append(configured.c_str() + pos, found - pos);
    address.Append(version);
    // Searching resumes behind the marker in the configured text, so inserted version text is
    // never scanned again.
    pos = found + kMarkerLength;
  }
  address.Append(configured.c_str() + pos, configured.Length() - pos);
  return address;
}

const lk::String& OutcomeNotificationAddress(const std::array<lk::String, 4>& addresses, InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kUpgrade: return addresses[0];
    case InstallOutcome::kDowngrade: return addresses[1];
    case InstallOutcome::kReinstall: return addresses[2];
    // Leaves the switch for the shared return, so a first installation takes addresses[3].
    case InstallOutcome::kFirst: break;
  }
  return addresses[3];
}

}  // namespace sea
