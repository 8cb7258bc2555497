/*
 * Exercises saving values as JSON records on disk, the MD5 digest and the lenient readers for
 * server records. The storage tests share a fixture that points LocalStorage at a folder of their
 * own and removes it afterwards, so a value can be checked through Saver or in the file itself.
 * The other tests use no fixture; one of them changes an environment variable and puts it back.
 */
#include "mkit/utils/Saver.h"
#include "engine/core/Log.h"
#include "engine/storage/LocalStorage.h"
#include "engine/util/Md5.h"
#include "mkit/utils/json/Json.h"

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
    // The process id and the test's name keep parallel runs and neighbouring tests out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() /
                   ("varnok-saver-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // Process ids come round again, so a folder left by an aborted run could otherwise supply
        // old records.
        fs::remove_all(dir);
        LocalStorage::setDirectory(dir);
    }
    void TearDown() override {
        // The directory is static state that outlives the fixture. Without this reset the XDG test
        // below would see the override and not the environment.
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
    // One record name is one file and each key a member of it, so the second save must keep what
    // the first one wrote.
    EXPECT_EQ(nlohmann::json::parse(in), (nlohmann::json{{"username", "小明"}, {"volume", 3}}));
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "vnk.json"); // no temp left
}

TEST_F(Storage, ACorruptRecordReadsAsEmptyIsReportedAndIsReplacedByTheNextSave) {
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the half-written text is
    // on disk before Saver reads it.
    std::ofstream(dir / "vnk.json") << "{\"username\": \"half";
    engine::LogCapture log;
    EXPECT_EQ(Saver::get("vnk", "username"), std::nullopt);
    EXPECT_TRUE(log.contains("vnk"));
    EXPECT_TRUE(log.contains("not a JSON object"));
    Saver::save("vnk", "username", "ok");
    EXPECT_EQ(Saver::get("vnk", "username"), nlohmann::json("ok"));
}

TEST_F(Storage, RecordNamesCannotLeaveTheFolder) {
    engine::LogCapture log;
    Saver::save("../evil", "k", 1);
    // If the name were used as a path, the file would land beside the test folder.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "evil.json"));
    EXPECT_TRUE(log.contains("not saved"));
}

TEST(LocalStorageDirectory, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(LocalStorage::directory(), fs::path("/tmp/xdg-test/varnok"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(Md5, IsThePublishedDigestInLowercaseHex) {
    EXPECT_EQ(engine::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::md5Hex("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(engine::md5Hex("密码"), "a8105204604a0b11e916f3879aae3b0b");
}

TEST(Json, ServerRecordsReadNumbersFromTextsIdsFromNumbersAndSkipNulls) {
    using mkit::Json;
    nlohmann::json rec =
        Json::decode(R"({"level":"12","hp":"x","ad":7.0,"user_id":7,"info":null})");
    // The text "12" reads as 12, while "x" and the hexadecimal "0x1A" both read as 0 instead of
    // raising an error.
    EXPECT_EQ(Json::toNumber(rec["level"]), 12);
    EXPECT_EQ(Json::toNumber(rec["hp"]), 0);
    EXPECT_EQ(Json::toNumber(nlohmann::json("0x1A")), 0);
    EXPECT_EQ(Json::toText(rec["user_id"]), "7");
    // The stored 7.0 becomes "7", without a fraction.
    EXPECT_EQ(Json::toText(rec["ad"]), "7");
    // A member that is null and one that is absent look the same to the caller: both give a null
    // pointer.
    EXPECT_EQ(Json::member(rec, "info"), nullptr);
    EXPECT_EQ(Json::member(rec, "unknown"), nullptr);
    EXPECT_THROW(Json::decode("{bad"), mkit::JsonError);
}
