// The forms dresk-hatch writes for shells and JSON readers, at their edges.
#include "cli/TextFormats.h"

#include <gtest/gtest.h>

namespace dresk::test {
namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndReplacesWhatIsNoUtf8) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain / text", "\"plain / text\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"\n\t\x01\x1F\x7F", "\"\\u000a\\u0009\\u0001\\u001f\x7F\""},
        {"\xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Each byte of no valid character gives one U+FFFD, and the text goes on after it.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // > U+10FFFF
        {"end \xE2\x82", "\"end \xEF\xBF\xBD\xEF\xBF\xBD\""},                         // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonString(c.bytes), c.json);
        EXPECT_EQ(isValidUtf8(c.bytes), c.json.find("\xEF\xBF\xBD") == std::string::npos)
            << c.bytes;
    }
}

TEST(Base64, PadsTheLastGroup) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("\xFF\xFE\x00\x80", 4)), "//4AgA==");
}

} // namespace
} // namespace dresk::test
