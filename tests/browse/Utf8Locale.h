#pragma once

#include "base/Platform.h"

#include <clocale>
#include <gtest/gtest.h>

namespace dresk::test {

// Names are read in the locale's code set; these tests read them as UTF-8 whatever the
// machine's locale is. On Windows the program's names are UTF-8 whatever the locale.
class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override {
        if constexpr (!platform::kWindows) {
            ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        }
    }
};

} // namespace dresk::test
