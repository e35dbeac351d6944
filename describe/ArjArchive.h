#pragma once

#include "describe/ArchiveDescription.h"
#include "describe/ByteSource.h"

#include <atomic>

namespace dresk {

// ARJ archives, which libarchive does not read. Only what a description needs: the
// headers, and the data of FILE_ID.DIZ and DESC.SDI, stored or packed with methods 1 to 4,
// checked against their CRC-32 when read whole. Garbled (password) entries count as absent,
// as do the parts of an entry split across volumes.

// True when the source starts with an ARJ main header whose checksum is right.
bool isArjArchive(ByteSource& source);

// As scanArchiveFile, with the same bounds, for a source that isArjArchive.
ArchiveScan scanArjArchive(ByteSource& source, const std::atomic<bool>* cancel);

} // namespace dresk
