/*
 * Looks up message texts in a flat table, holds the process-wide record and picks the default
 * language.
 */
#include "installer/SetupConfig.h"

namespace sea {

const lk::String& SetupConfig::Message(int32_t message, int32_t language) const {
  static const lk::String kEmpty;
  if (message < 0 || language < 0 || language >= LanguageCount || message >= MessageCount) return kEmpty;
  // With 3 languages, message 2 in language 1 is at index 2 * 3 + 1 = 7.
  const size_t index = static_cast<size_t>(message) * LanguageCount + static_cast<size_t>(language);
  return index < Messages.size() ? Messages[index] : kEmpty;
}

SetupConfig& GlobalSetupConfig() {
  static SetupConfig config;
  return config;
}

int32_t FindDefaultLanguage(const std::vector<lk::String>& names) {
  int32_t found = 0;
  // There is no early exit, so a later match replaces an earlier one.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "English") found = static_cast<int32_t>(i);
  return found;
}

}  // namespace sea
