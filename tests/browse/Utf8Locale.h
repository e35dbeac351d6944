#pragma once

#include <clocale>
#include <gtest/gtest.h>

namespace dresk::test {

// Names are read in the locale's code set; these tests read them as UTF-8 whatever the
// machine's locale is.
class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

} // namespace dresk::test
