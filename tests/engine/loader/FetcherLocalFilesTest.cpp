// What a base may reach on the local file system, through the real fetcher: a web base none of
// it, a local base only regular files within their kind's bound.
#include "tests/engine/loader/FetchRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::HttpTestServer;

TEST(FetcherLocalFiles, AWebBaseNeverReachesLocalFiles) {
    fetchtest::SettingsKept kept;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir tmp;
    const std::string secret = (tmp.path / "hostname").string();
    fixtures::write(secret, "secret-host");
    HttpTestServer server; // every path answers 404
    engine::Fetcher::setBase(server.url("/client/"));
    struct Case {
        std::string src, error;
    } cases[] = {
        // What a resource list served from the web names stays on the web.
        {"file://" + secret, "only http(s) addresses may be fetched: file://" + secret},
        {"file://localhost" + secret, "only http(s) addresses may be fetched: file://localhost"},
        {"file:///dev/zero", "only http(s) addresses may be fetched: file:///dev/zero"},
        // An absolute path is a path on the web base's server.
        {secret, "HTTP 404 for " + server.url("/client/") + secret},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(engine::Fetcher::isLocal(c.src)) << c.src;
        auto o = fetchtest::fetch(loop, c.src);
        EXPECT_TRUE(o.failed) << c.src << " gave " << o.bytes.substr(0, 40);
        EXPECT_EQ(o.error.substr(0, c.error.size()), c.error) << o.error;
    }
    EXPECT_EQ(server.count("/client/"), 1);
}

TEST(FetcherLocalFiles, ALocalBaseReadsOnlyRegularFilesWithinTheirKindsBound) {
    fetchtest::SettingsKept kept;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir tmp;
    engine::FetchLimits limits;
    limits.csvBytes = 16;
    limits.xmlBytes = 16;
    engine::Fetcher::setLimits(limits);
    engine::Fetcher::setBase(tmp.str());
    fixtures::write(tmp.path / "note.txt", "a local note");
    fixtures::write(tmp.path / "table.csv", std::string(16, 'c'));
    fixtures::write(tmp.path / "big.csv", std::string(17, 'c'));
    fixtures::write(tmp.path / "big.txt", std::string(17, 't')); // a kind of its own, a wide bound
    ASSERT_EQ(::mkfifo((tmp.path / "pipe.xml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", tmp.path / "zero.xml");
    const std::string dir = tmp.str() + "/";
    struct Case {
        std::string src, bytes, error;
    } cases[] = {
        {"file://" + dir + "note.txt", "a local note", ""},
        {"table.csv", std::string(16, 'c'), ""},
        {"big.txt", std::string(17, 't'), ""},
        {"big.csv", "", "file larger than 16 bytes: " + dir + "big.csv"},
        {"file:///dev/zero", "", "not a file: /dev/zero"},
        {"/dev/zero", "", "not a file: /dev/zero"},
        {"zero.xml", "", "not a file: " + dir + "zero.xml"},
        {"pipe.xml", "", "not a file: " + dir + "pipe.xml"},
        {"missing.csv", "", "file not found: " + dir + "missing.csv"},
    };
    for (const auto& c : cases) {
        auto o = fetchtest::fetch(loop, c.src);
        if (c.error.empty()) {
            EXPECT_TRUE(o.done) << c.src << ": " << o.error;
            EXPECT_EQ(o.bytes, c.bytes) << c.src;
        } else {
            EXPECT_TRUE(o.failed) << c.src;
            EXPECT_EQ(o.error, c.error) << c.src;
        }
    }
}
