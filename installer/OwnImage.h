// The check that the file the engine reads its payload from is the image
// that is running.
//
// The payload is read where the loader mapped it, and the parts read at file
// offsets (the image checksum, the uninstaller image, an external archive)
// come from the module's own file. Comparing the file's PE file header and
// section table with the mapped ones proves that both are the same image:
// the loader copies them unchanged, while the optional header (its image
// base) may be rewritten on relocation and is left out.
#pragma once

#include <cstdint>

#include "installer/PayloadFormat.h"

namespace sea {

/// True when the file's COFF file header and section table equal those at
/// `mapped` (the module's base address, `mappedLength` readable bytes).
bool SectionTableMatches(ByteSource& file, const uint8_t* mapped, int64_t mappedLength);

}  // namespace sea
