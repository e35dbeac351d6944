#include "hatch/HatchCommand.h"

#include <algorithm>

namespace dresk {

std::vector<std::string> HatchCommand::argv() const {
    std::vector<std::string> words;
    words.reserve(words_.size());
    for (const Word& word : words_) {
        words.push_back(word.text);
    }
    return words;
}

std::string HatchCommand::commandLine() const {
    std::string line;
    for (const Word& word : words_) {
        if (!line.empty()) {
            line += ' ';
        }
        if (word.quoted) {
            line += '"' + word.text + '"';
        } else {
            line += word.text;
        }
    }
    return line;
}

HatchComposer::HatchComposer(std::string processorPath, std::string configPath, CodePages pages)
    : processorPath_(std::move(processorPath)), configPath_(std::move(configPath)),
      pages_(std::move(pages)) {}

HatchComposition HatchComposer::compose(const std::string& filePath, const std::string& echoName,
                                        const std::string& description) const {
    // The processor opens the file, so its path must be in the code page the processor
    // reads; a path that cannot be written there would name another file or none. The path
    // comes as the file system spells it, in the locale's code set.
    auto oemPath = pages_.pathToOem(filePath);
    if (!oemPath) {
        return HatchRefusal{HatchRefusal::Reason::PathNotInOemCodePage, filePath};
    }

    HatchCommand command;
    auto& words = command.words_;
    words.reserve(description.empty() ? 7 : 9);
    words.push_back({processorPath_});
    words.push_back({"-q"});
    words.push_back({"-c"});
    // An empty configuration path gives no word: an empty one would only be taken for a
    // file without a name.
    if (!configPath_.empty()) {
        // On the classic line a configuration path with a blank is quoted, or the processor,
        // which parses its line itself, would read a shorter path and take the rest for
        // further words.
        words.push_back({configPath_, configPath_.find_first_of(" \t") != std::string::npos});
    }
    words.push_back({"hatch"});
    words.push_back({std::move(*oemPath), true});
    words.push_back({echoName});

    if (!description.empty()) {
        words.push_back({"desc"});
        // An inner double quote would end the quoted word early on the classic line; the
        // processor only stores the text, so an apostrophe is a faithful enough stand-in.
        std::string text = description;
        std::replace(text.begin(), text.end(), '"', '\'');
        words.push_back({std::move(text), true});
    }
    return command;
}

} // namespace dresk
