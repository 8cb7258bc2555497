/*
 * Checks the counting of a substring within an optional range and the trimming of unwanted
 * characters from both ends.
 */
#include "mkit/utils/StringUtils.h"

#include <gtest/gtest.h>

using mkit::StringUtils;

TEST(StringUtils, CountAndTrim) {
    // Matches do not overlap: "aaaa" holds two, not three.
    EXPECT_EQ(StringUtils::count("aaaa", "aa"), 2);
    EXPECT_EQ(StringUtils::count("abcabc", "abc", 1), 1);
    EXPECT_EQ(StringUtils::count("abcabc", "abc", 0, 3), 1);
    EXPECT_EQ(StringUtils::count("abc", ""), 0);
    EXPECT_EQ(StringUtils::trim(" ,\t\r\nx y,\n "), "x y");
    // A list given by the caller replaces the default characters, and inner ones stay.
    std::vector<std::string> list = {"x"};
    EXPECT_EQ(StringUtils::trim("xxaxx", &list), "a");
}
