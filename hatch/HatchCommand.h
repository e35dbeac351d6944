#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "hatch/CodePages.h"

namespace dresk {

// The argument strings of one processor run, as composed for the classic command line:
// [0] processor path, [1] "-q -c <config>", [2] "hatch", [3] "\"<file>\"" in the OEM code
// page, [4] echo name, and with a description [5] "desc", [6] "\"<description>\"".
struct HatchCommand {
    std::vector<std::string> arguments;

    // The words the processor receives: what its runtime made of the classic command line,
    // i.e. the options split into words (the configuration path kept as one word) and the
    // enclosing quotes of the file path and the description removed.
    std::vector<std::string> argv() const;
};

// The file path of a send cannot be written in the OEM code page.
class UnrepresentablePath : public std::runtime_error {
public:
    explicit UnrepresentablePath(std::string filePath)
        : std::runtime_error("file path not representable in the OEM code page"),
          filePath_(std::move(filePath)) {}
    const std::string& filePath() const { return filePath_; }

private:
    std::string filePath_;
};

class HatchComposer {
public:
    HatchComposer(std::string processorPath, std::string configPath, CodePages pages);

    // Throws UnrepresentablePath when filePath has a character the OEM code page lacks.
    HatchCommand compose(const std::string& filePath, const std::string& echoName,
                         const std::string& description) const;

private:
    std::string processorPath_;
    std::string configPath_;
    CodePages pages_;
};

} // namespace dresk
