// FILES.BBS and DESCRIPT.ION parsing and the cleaning of texts. The first byte gives the
// length of the file name that follows it (up to 31 bytes) and picks a code page; the rest
// is the list.
#include "describe/DescriptionLists.h"

#include "CleanTextCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dresk;
    if (size == 0) {
        return 0;
    }
    static const std::string pages[] = {"CP866",  "UTF-8",      "CP1251", "CP437",
                                        "KOI8-R", "ISO-8859-1", "CP850",  "utf8"};
    const std::string& page = pages[data[0] >> 5];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view name = rest.substr(0, data[0] & 0x1F);
    const std::string_view content = rest.substr(name.size());

    fuzz::checkCleanText(cleanDescriptionText(content, page));
    for (const auto find : {&findInFilesBbs, &findInDescriptIon}) {
        if (const auto entry = find(content, name)) {
            // Built from the list's own bytes: a continuation's marker or a two-byte "\n"
            // makes room for each line break added.
            fuzz::require(entry->size() <= content.size());
            fuzz::checkCleanText(cleanDescriptionText(*entry, page));
        }
    }
    return 0;
}
