#pragma once

#include <string>

namespace dresk::test {

// Makes a file or directory read-only for everyone, root included (tests run as root, where
// permission bits stop nothing), until it goes out of scope. On Linux the immutable attribute
// where the file system and our rights allow it, else the permission bits; on Windows the
// read-only attribute, which stops the writing and replacing of a file but not of a folder.
class ReadOnly {
public:
    explicit ReadOnly(std::string path);
    ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // False when this process can still write it (root on a file system without the
    // immutable attribute, a folder on Windows): a test must then be skipped, not passed.
    bool effective() const;

private:
    std::string path_;
    bool strong_ = false;       // the immutable attribute, or Windows' read-only one
    unsigned long restore_ = 0; // on Windows, the attributes to put back
};

} // namespace dresk::test
