// `excluded_systems` of [product]: the systems on which the installer
// refuses to run, by name (a list) or as the engine's bit mask (a number).
#pragma once

#include <cstdint>

#include "builder/TomlReader.h"

namespace builder {

/// One system of the mask and its name in project files.
struct ExcludedSystemName {
  const char* Name;
  uint32_t Bit;
};

/// The names, in bit order.
const ExcludedSystemName* ExcludedSystemNames();
int ExcludedSystemNameCount();

/// Reads the key: a list of names, or a number 0 to 0xFFFFFFFF; an unknown
/// name is reported with the names there are.
uint32_t ReadExcludedSystems(TomlReader& product);

}  // namespace builder
