#pragma once

namespace dresk {

// Where a file's own description was found, in the order they are looked for: an archive's
// FILE_ID.DIZ, then its DESC.SDI, then the file's entry in FILES.BBS, then in DESCRIPT.ION.
enum class DescriptionSource { FileIdDiz, DescSdi, FilesBbs, DescriptIon };

} // namespace dresk
