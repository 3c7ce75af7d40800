// The shared list: destinations of shared files, system files, COM servers
// and type libraries, each with a one-character marker that tells the
// uninstaller what to do with it; and the `SharedFiles` text that records
// which items this installation counted.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// Marker bytes appended to shared-list items.
constexpr char kSharedKeepMarker = ' ';               ///< system files and permanent items: never removed
constexpr char kSharedComMarker = '^';                ///< COM server: unregister before removal
constexpr char kSharedTypeLibraryMarker = '\xA9';     ///< type library: unregister before removal

/// True for the types that go to the shared list (1, 6, 7, 8).
bool IsSharedType(uint32_t type);

/// The marker of a shared-list item ("" for a plain shared file).
lk::String SharedMarker(uint32_t type, uint32_t flags);

/// The destination with its marker appended.
lk::String SharedListItem(const lk::String& destination, uint32_t type, uint32_t flags);

/// The item without a trailing marker ("^", " " or 0xA9, tested in that
/// order; at most one is removed): the name of its SharedDLLs value.
lk::String SharedValueName(const lk::String& item);

/// Adds the quoted item to the `SharedFiles` text, separated by ";", unless
/// the text already contains it (ignoring case). False when it was there.
bool AddSharedFilesItem(lk::String& sharedFiles, const lk::String& item);

/// True when the `SharedFiles` text already holds the quoted item (ignoring case).
bool SharedFilesContains(const lk::String& sharedFiles, const lk::String& item);

}  // namespace sea
