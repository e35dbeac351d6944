#include "hatch/HatchCommand.h"

#include <algorithm>
#include <string_view>

namespace dresk {

namespace {

constexpr std::string_view kOptionsPrefix = "-q -c ";

// The file path and the description travel in double quotes so that the processor's
// runtime keeps them as one word each; the processor itself sees them without.
std::string unquote(const std::string& word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        return word.substr(1, word.size() - 2);
    }
    return word;
}

} // namespace

std::vector<std::string> HatchCommand::argv() const {
    std::vector<std::string> words;
    words.reserve(arguments.size() + 2);
    if (!arguments.empty()) {
        words.push_back(arguments[0]);
    }
    if (arguments.size() > 1) {
        const std::string& options = arguments[1];
        words.emplace_back("-q");
        words.emplace_back("-c");
        std::string config = std::string_view(options).starts_with(kOptionsPrefix)
                                 ? options.substr(kOptionsPrefix.size())
                                 : std::string();
        // The classic line split a configuration path with spaces into several words, which
        // no processor could use; it is kept whole. An empty one left no word at all.
        if (!config.empty()) {
            words.push_back(std::move(config));
        }
    }
    if (arguments.size() > 2) {
        words.push_back(arguments[2]);
    }
    if (arguments.size() > 3) {
        words.push_back(unquote(arguments[3]));
    }
    if (arguments.size() > 4) {
        words.push_back(arguments[4]);
    }
    if (arguments.size() > 5) {
        words.push_back(arguments[5]);
    }
    if (arguments.size() > 6) {
        words.push_back(unquote(arguments[6]));
    }
    return words;
}

HatchComposer::HatchComposer(std::string processorPath, std::string configPath, CodePages pages)
    : processorPath_(std::move(processorPath)), configPath_(std::move(configPath)),
      pages_(std::move(pages)) {}

HatchCommand HatchComposer::compose(const std::string& filePath, const std::string& echoName,
                                    const std::string& description) const {
    HatchCommand command;
    auto& args = command.arguments;
    args.reserve(description.empty() ? 5 : 7);
    args.push_back(processorPath_);
    args.push_back(std::string(kOptionsPrefix) + configPath_);
    args.emplace_back("hatch");

    // The processor opens the file, so its path must be in the code page the processor
    // reads; a path that cannot be written there would name another file or none. The path
    // comes as the file system spells it, in the locale's code set.
    auto oemPath = pages_.pathToOem('"' + filePath + '"');
    if (!oemPath) {
        throw UnrepresentablePath(filePath);
    }
    args.push_back(std::move(*oemPath));
    args.push_back(echoName);

    if (!description.empty()) {
        args.emplace_back("desc");
        // An inner double quote would end the quoted word early on the classic line; the
        // processor only stores the text, so an apostrophe is a faithful enough stand-in.
        std::string quoted = description;
        std::replace(quoted.begin(), quoted.end(), '"', '\'');
        args.push_back('"' + quoted + '"');
    }
    return command;
}

} // namespace dresk
