/*
 * Checks md5Hex against fixed digests, character for character, so upper-case hex or a shortened
 * result fails too.
 */
#include "engine/util/Md5.h"

#include <gtest/gtest.h>

TEST(Md5, IsThePublishedDigestInLowercaseHex) {
    EXPECT_EQ(engine::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::md5Hex("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(engine::md5Hex("密码"), "a8105204604a0b11e916f3879aae3b0b");
}
