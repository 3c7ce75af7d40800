// Reading and writing "Uninstall.DAT" in the uninstall data folder.
#pragma once

#include "core/String.h"

namespace sea::win {

/// The file name of the uninstall data.
constexpr char kUninstallDataName[] = "Uninstall.DAT";

/// The path of the uninstall data file: the uninstall data folder joined
/// with the file name.
lk::String UninstallDataPath();

/// Composes the file from the process-wide lists and writes it over the
/// uninstall data file in one piece. False with the reason in `errorText`.
bool WriteUninstallData(lk::String* errorText = nullptr);

/// Reads a whole file. Returns the file layer's code (0 on success).
int ReadWholeFile(const lk::String& path, lk::String& content);

/// Writes a whole file over `path`. False with the reason in `errorText`.
bool WriteWholeFile(const lk::String& path, const lk::String& content, lk::String* errorText = nullptr);

}  // namespace sea::win
