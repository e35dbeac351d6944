#pragma once

// What the stand-in processor records of each run, and what it prints: shared by the stand-in
// (tests/fake-kelto, on either system) and the tests that read its records.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dresk::test {

// What one run of the stand-in received.
struct FakeKeltoRecord {
    std::vector<std::string> argv;
    std::string workingDirectory;
    // On Windows, the command line as the program read it (GetCommandLineA); empty elsewhere.
    std::string commandLine;

    bool operator==(const FakeKeltoRecord&) const = default;
};

// A record is
//   "argc <n>\n", then n times "<length>:<bytes>\n", then "cwd <length>:<bytes>\n", and on
//   Windows "line <length>:<bytes>\n"
// so that any byte, a newline or a colon included, survives the round trip.
inline std::string encodeFakeKeltoRecord(const std::vector<std::string>& argv,
                                         const std::string& workingDirectory,
                                         const std::string& commandLine = {}) {
    std::string out = "argc " + std::to_string(argv.size()) + "\n";
    for (const auto& word : argv) {
        out += std::to_string(word.size()) + ":" + word + "\n";
    }
    out += "cwd " + std::to_string(workingDirectory.size()) + ":" + workingDirectory + "\n";
    if (!commandLine.empty()) {
        out += "line " + std::to_string(commandLine.size()) + ":" + commandLine + "\n";
    }
    return out;
}

namespace detail {

class RecordReader {
public:
    explicit RecordReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool startsWith(std::string_view literal) const {
        return text_.substr(pos_, literal.size()) == literal;
    }

    void expect(std::string_view literal) {
        if (text_.substr(pos_, literal.size()) != literal) {
            fail("expected \"" + std::string(literal) + "\"");
        }
        pos_ += literal.size();
    }

    std::size_t number(char terminator) {
        const std::size_t end = text_.find(terminator, pos_);
        if (end == std::string_view::npos || end == pos_) {
            fail("expected a number");
        }
        std::size_t value = 0;
        for (std::size_t i = pos_; i < end; ++i) {
            if (text_[i] < '0' || text_[i] > '9') {
                fail("expected a digit");
            }
            value = value * 10 + static_cast<std::size_t>(text_[i] - '0');
        }
        pos_ = end + 1;
        return value;
    }

    std::string counted() {
        const std::size_t length = number(':');
        if (text_.size() - pos_ < length + 1) {
            fail("string runs past the end");
        }
        std::string value(text_.substr(pos_, length));
        pos_ += length;
        expect("\n");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("fake-kelto record, offset " + std::to_string(pos_) + ": " + what);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace detail

inline std::vector<FakeKeltoRecord> parseFakeKeltoRecords(std::string_view text) {
    std::vector<FakeKeltoRecord> records;
    detail::RecordReader reader(text);
    while (!reader.atEnd()) {
        FakeKeltoRecord record;
        reader.expect("argc ");
        const std::size_t argc = reader.number('\n');
        for (std::size_t i = 0; i < argc; ++i) {
            record.argv.push_back(reader.counted());
        }
        reader.expect("cwd ");
        record.workingDirectory = reader.counted();
        if (reader.startsWith("line ")) {
            reader.expect("line ");
            record.commandLine = reader.counted();
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The records in the file, oldest first; none when the stand-in never wrote the file.
inline std::vector<FakeKeltoRecord> readFakeKeltoRecords(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseFakeKeltoRecords(text);
}

// What FAKE_KELTO_PRINT_BYTES writes: lines of 63 letters, so that a tail taken at the
// wrong offset shows.
inline char fakeKeltoOutputByte(std::size_t index) {
    return index % 64 == 63 ? '\n' : static_cast<char>('a' + index % 26);
}

inline constexpr std::string_view kFakeKeltoLastLine = "END-OF-OUTPUT\n";

// The last tailSize bytes of what FAKE_KELTO_PRINT_BYTES=<printed> writes to stdout.
inline std::string fakeKeltoOutputTail(std::size_t printed, std::size_t tailSize) {
    const std::size_t total = printed + kFakeKeltoLastLine.size();
    const std::size_t begin = total > tailSize ? total - tailSize : 0;
    std::string tail;
    for (std::size_t i = begin; i < printed; ++i) {
        tail += fakeKeltoOutputByte(i);
    }
    const std::size_t lastLineFrom = begin > printed ? begin - printed : 0;
    tail += kFakeKeltoLastLine.substr(lastLineFrom);
    return tail;
}

} // namespace dresk::test
