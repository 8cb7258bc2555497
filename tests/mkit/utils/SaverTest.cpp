/*
 * Checks that Saver keeps values as JSON files, one file per record name. Each test runs in its
 * own temporary folder, which the fixture sets as the storage directory and removes afterwards.
 * Besides the round trip, the tests cover a broken file and a name that points out of the folder.
 */
#include "mkit/utils/Saver.h"
#include "engine/core/Log.h"
#include "engine/storage/LocalStorage.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using engine::LocalStorage;
using mkit::Saver;
namespace fs = std::filesystem;

namespace {
struct Storage : ::testing::Test {
    // The process id and the test name keep the folders of test runs going on side by side apart.
    fs::path dir = fs::temp_directory_path() /
                   ("varnok-saver-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        LocalStorage::setDirectory(dir);
    }
    void TearDown() override {
        LocalStorage::setDirectory(std::nullopt);
        fs::remove_all(dir);
    }
};
} // namespace

TEST_F(Storage, ValuesSurviveAsJsonRecordsAndUnknownOnesAreNone) {
    EXPECT_EQ(Saver::get("vnk", "username"), std::nullopt);
    Saver::save("vnk", "username", "小明");
    Saver::save("vnk", "volume", 3);
    EXPECT_EQ(Saver::get("vnk", "username"), nlohmann::json("小明"));
    EXPECT_EQ(Saver::get("vnk", "volume"), nlohmann::json(3));
    EXPECT_EQ(Saver::get("vnk", "other"), std::nullopt);
    std::ifstream in(dir / "vnk.json");
    EXPECT_EQ(nlohmann::json::parse(in), (nlohmann::json{{"username", "小明"}, {"volume", 3}}));
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "vnk.json"); // no temp left
}

TEST_F(Storage, ACorruptRecordReadsAsEmptyIsReportedAndIsReplacedByTheNextSave) {
    // SetUp() only removes the folder, so it has to be made before a file is written by hand.
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the half-finished text is on
    // disk before get() reads it.
    std::ofstream(dir / "vnk.json") << "{\"username\": \"half";
    fixtures::TraceCapture log;
    EXPECT_EQ(Saver::get("vnk", "username"), std::nullopt);
    EXPECT_TRUE(log.contains("vnk"));
    EXPECT_TRUE(log.contains("not a JSON object"));
    Saver::save("vnk", "username", "ok");
    EXPECT_EQ(Saver::get("vnk", "username"), nlohmann::json("ok"));
}

TEST_F(Storage, RecordNamesCannotLeaveTheFolder) {
    fixtures::TraceCapture log;
    // Joined to the folder, this name would give evil.json beside it; the save is refused and
    // traced instead.
    Saver::save("../evil", "k", 1);
    EXPECT_FALSE(fs::exists(dir.parent_path() / "evil.json"));
    EXPECT_TRUE(log.contains("not saved"));
}
