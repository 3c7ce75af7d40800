// The checks before the wizard: bitness, excluded systems, administrator
// rights, master product and single instance. Each refusal shows its message
// (subject to the error-box rules) and ends the run with exit code 1.
#pragma once

namespace sea::win {

/// Name of the mutex that keeps two installers of this engine apart.
constexpr const char kSingleInstanceMutex[] = "Brisolt QRM";

/// Message numbers of the refusals.
constexpr int kMessageMasterMissing = 12;
constexpr int kMessageExcludedSystem = 61;
constexpr int kMessageAdminRequired = 77;
constexpr int kMessageAdminRecommended = 78;
constexpr int kMessageWrongBitness = 81;
constexpr int kMessageAlreadyRunning = 91;

/// Runs the checks in order; returns only when all of them pass.
void RunStartupChecks();

/// The single checks, in the order RunStartupChecks calls them.
void CheckBitness();
void CheckExcludedSystems();
void CheckAdministratorRights();
void CheckMasterProduct();
void CheckSingleInstance();

/// True when the user is a member of the Administrators group.
bool UserIsAdministrator();

}  // namespace sea::win
