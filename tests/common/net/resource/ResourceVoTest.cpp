/*
 * Checks that a record keeps its first data until removeData, and that dispose clears the failed
 * mark but leaves retryCount as it was.
 */
#include "common/net/resource/ResourceVo.h"

#include <gtest/gtest.h>

TEST(ResourceVo, TheFirstDataWinsUntilRemoved) {
    common::ResourceVo r;
    r.setData(std::string("one"));
    r.setData(std::string("two"));
    EXPECT_EQ(*r.dataIf<std::string>(), "one");
    r.removeData();
    EXPECT_FALSE(r.loaded());
    r.setData(std::string("three"));
    EXPECT_EQ(*r.dataIf<std::string>(), "three");
    r.retryCount = 2;
    r.setFailed(true);
    r.dispose();
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.retryCount, 2);
}
