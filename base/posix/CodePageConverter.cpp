#include "base/CodePageConverter.h"

#include <cerrno>
#include <iconv.h>

namespace dresk {

struct CodePageConverter::State {
    explicit State(iconv_t descriptor) : cd(descriptor) {}
    ~State() { iconv_close(cd); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    iconv_t cd;
};

CodePageConverter::CodePageConverter(const std::string& from, const std::string& to) {
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1))
        state_ = std::make_unique<State>(cd);
}

CodePageConverter::~CodePageConverter() = default;
CodePageConverter::CodePageConverter(CodePageConverter&&) noexcept = default;
CodePageConverter& CodePageConverter::operator=(CodePageConverter&&) noexcept = default;

bool CodePageConverter::knows(const std::string& name) {
    return CodePageConverter(name, "UTF-8").valid() && CodePageConverter("UTF-8", name).valid();
}

std::optional<std::string> CodePageConverter::convert(std::string_view text) {
    if (!state_)
        return std::nullopt;
    const iconv_t cd = state_->cd;
    // A conversion that failed half way may have left a shift state behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::string out;
    // Most texts here are short and single-byte code pages keep their length; room for four
    // bytes per input byte plus a shift sequence makes regrowth rare.
    out.resize(text.size() * 4 + 16);
    // iconv's interface is not const-correct; it only reads through the input pointer.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t used = 0;

    auto step = [&](char** input, std::size_t* inputLeft) -> bool {
        for (;;) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(cd, input, inputLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                // A positive count means characters were replaced by look-alikes; a file
                // path changed that way would name another file, so it counts as a failure.
                return rc == 0;
            }
            if (errno != E2BIG) {
                // EILSEQ: a character without a place in the target, or an invalid input
                // sequence; EINVAL: the input ends inside a character. Neither may be guessed.
                return false;
            }
            out.resize(out.size() * 2);
        }
    };

    if (!step(&in, &inLeft))
        return std::nullopt;
    // Stateful targets need their closing shift sequence.
    if (!step(nullptr, nullptr))
        return std::nullopt;
    out.resize(used);
    return out;
}

} // namespace dresk
