// echolist-dump CONFIG [BASEDIR]
//
// Loads the echo list the way the program does and prints the names offered in the echo
// selector (the UUE. family left out), one a line in sorted order. Problems go to standard
// error and make the exit status 1, so that a comparison run cannot pass on a partial list.

#include "catalogue/EchoList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One write per large block rather than a flush per line.
class Output {
public:
    Output() { buffer_.reserve(kSize); }
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void line(std::string_view text) {
        if (buffer_.size() + text.size() + 1 > kSize) {
            flush();
        }
        buffer_.append(text);
        buffer_.push_back('\n');
    }
    void flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.clear();
    }
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 20;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CONFIG [BASEDIR]\n", argv[0]);
        return 2;
    }
    const dresk::EchoList list = dresk::EchoList::load(argv[1], argc == 3 ? argv[2] : ".");
    for (const dresk::LoadProblem& problem : list.problems()) {
        std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), std::strerror(problem.error));
    }
    bool failed = false;
    {
        Output out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!dresk::isUueName(list[i])) {
                out.line(list[i]);
            }
        }
        out.flush();
        failed = out.failed();
    }
    if (failed || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the list: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    return list.problems().empty() ? 0 : 1;
}
