// The engine's values of the install variables: folders from the system
// folders layer, the installer's own file, and the state variables read from
// SetupConfig at the moment of expansion.
#pragma once

#include "core/String.h"
#include "installer/Variables.h"

namespace sea::win {

/// The values of the running system and installer.
class EngineVariables : public VariableProvider {
 public:
  lk::String Value(InstallVariable variable) override;
  /// ExpandEnvironmentStrings with an output limit of 31,999 characters;
  /// marked Unicode texts go through the wide call.
  bool ExpandEnvironment(lk::String& text) override;
};

/// Expands the install variables, then the environment variables, in place.
/// False when the environment pass failed; the text then holds the result
/// of the variable pass.
bool ExpandVariables(lk::String& text);

/// The version of the copy of the product already installed ("%OldVersion%");
/// set when the earlier installation is found, empty otherwise.
void SetOldVersion(const lk::String& version);

}  // namespace sea::win
