// Any bytes as an archive: libarchive's formats and the ARJ reader, with their bounds.
#include "describe/ArchiveDescription.h"

#include "CleanTextCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dresk;
    const ArchiveScan scan =
        scanArchiveBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto* found : {&scan.fileIdDiz, &scan.descSdi}) {
        if (*found) {
            fuzz::require((*found)->size() <= kDescriptionEntryLimit);
            fuzz::checkCleanText(cleanDescriptionText(**found, "CP866"));
        }
    }
    return 0;
}
