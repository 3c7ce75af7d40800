// Identification of the running Windows: the version record, obtained once
// per process, and the tests the library branches on.
#pragma once

#include <cstdint>

#include "core/OsDescription.h"
#include "core/String.h"

namespace lk::win {

/// The version record of the running system (filled on first use).
const OsVersion& CurrentOsVersion();

/// True on the NT platform.
bool IsWindowsNT();
/// True on 64-bit Windows (also for a 32-bit process under WoW64).
bool Is64BitWindows();
/// True from the Windows Server 2003 generation on (XP x64 excluded).
bool IsServer2003GenerationOrLater();
/// The one-line description ("Windows XP Professional Service Pack 3");
/// options kOsNoServicePack and kOsNoEdition.
String OsDescriptionText(uint32_t options = 0);

}  // namespace lk::win
