#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace dresk::test {

// A test name made from a case's description ("no final line feed" -> no_final_line_feed),
// for tables whose cases carry a `name`.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

} // namespace dresk::test
