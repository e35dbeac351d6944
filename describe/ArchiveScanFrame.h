#pragma once

#include "describe/ArchiveDescription.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// How dresk and its helper dresk-describe talk. The archive reaches the helper as its standard
// input, open for reading (the one way to hand a program an open file on every system).
inline constexpr int kHelperArchiveDescriptor = 0;

// The helper hands its ArchiveScan back over a pipe: one byte for the outcome,
// then for FILE_ID.DIZ and for DESC.SDI one byte saying whether it was found, its length in
// four bytes (least significant first) and its bytes.
inline constexpr std::size_t kArchiveScanFrameLimit = 1 + 2 * (1 + 4 + kDescriptionEntryLimit);

std::string encodeArchiveScan(const ArchiveScan& scan);

// The scan a frame holds; nothing for bytes encodeArchiveScan would not write for a scan the
// helper can make (it is never cancelled), so that a helper gone astray cannot pass off
// anything else.
std::optional<ArchiveScan> decodeArchiveScan(std::string_view frame);

} // namespace dresk
