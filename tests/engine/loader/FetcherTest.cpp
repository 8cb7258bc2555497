/*
 * Checks that a relative name is joined to the base with one slash, whether or not the base ends
 * in one, and that full URLs pass unchanged.
 */
#include "engine/loader/Fetcher.h"

#include <gtest/gtest.h>

TEST(Fetcher, ResolvesAgainstTheBase) {
    engine::Fetcher::setBase("http://h:1/client");
    EXPECT_EQ(engine::Fetcher::resolve("a/b.xml"), "http://h:1/client/a/b.xml");
    EXPECT_EQ(engine::Fetcher::resolve("https://x/y"), "https://x/y");
    engine::Fetcher::setBase("/opt/v/");
    EXPECT_EQ(engine::Fetcher::resolve("config.xml"), "/opt/v/config.xml");
    EXPECT_EQ(engine::Fetcher::resolve("file:///etc/x"), "file:///etc/x");
    // The base is static, so it would carry over into later tests.
    engine::Fetcher::setBase(".");
}
