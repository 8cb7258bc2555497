/*
 * Points XDG_DATA_HOME at a known folder, expects the storage directory beneath it, and then
 * restores the variable.
 */
#include "engine/storage/LocalStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using engine::LocalStorage;
namespace fs = std::filesystem;

TEST(LocalStorageDirectory, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(LocalStorage::directory(), fs::path("/tmp/xdg-test/varnok"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
