/*
 * Checks where records are stored and when the write hook is called. Both the environment variable
 * and the hook and directory settings are shared by the whole process, so each test puts back what
 * it changed.
 */
#include "engine/storage/LocalStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using engine::LocalStorage;
namespace fs = std::filesystem;

TEST(LocalStorageDirectory, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned; afterwards old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(LocalStorage::directory(), fs::path("/tmp/xdg-test/varnok"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The hook hears of every record replaced, and of none that could not be written.
TEST(LocalStorageWriteHook, HearsEachRecordWrittenAndNoFailedOne) {
    char tmpl[] = "/tmp/varnok-storage-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::vector<std::string> heard;
    LocalStorage::setWriteHook([&](const std::string& record) { heard.push_back(record); });
    // This folder does not exist yet, so the first write has to create it.
    LocalStorage::setDirectory(dir / "records");
    LocalStorage::write("vnk", {{"username", "玩家一"}});
    LocalStorage::write("sound", {{"volume", 3}});
    EXPECT_EQ(heard, (std::vector<std::string>{"vnk", "sound"}));
    EXPECT_EQ(LocalStorage::read("vnk")["username"], "玩家一");

    // A folder that cannot be made: a file stands where it should be.
    std::ofstream(dir / "blocked") << "x";
    LocalStorage::setDirectory(dir / "blocked" / "records");
    EXPECT_THROW(LocalStorage::write("vnk", {{"username", "b"}}), std::runtime_error);
    EXPECT_EQ(heard.size(), 2u);

    // The hook refers to the local heard, so it must be removed before the test returns.
    LocalStorage::setWriteHook(nullptr);
    LocalStorage::setDirectory(std::nullopt);
    fs::remove_all(dir);
}
