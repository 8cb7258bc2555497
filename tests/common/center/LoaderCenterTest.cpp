/*
 * Checks a team load end to end: a resource list goes into ConfigManager, LoaderCenter fetches one
 * team from a local HTTP server, and the server's request log and the loaded flags show what was
 * fetched.
 */
#include "common/center/LoaderCenter.h"
#include "common/manager/resource/ConfigManager.h"
#include "engine/core/Loop.h"
#include "engine/loader/Fetcher.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace common;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

TEST(LoaderCenter, LoadTeamFetchesExactlyThatGroupInListOrder) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    // The files outside team b are served too, so asking for them would succeed and show up in the
    // log.
    for (auto* path : {"/a1.xml", "/b1.xml", "/b2.xml", "/none.xml"})
        server.route("GET", path, HttpTestResponse::text("<x/>"));
    engine::Fetcher::setBase(server.url("/"));
    pugi::xml_document doc;
    // The entry without a team stands between b1 and b2, so the loader has to step over it to
    // reach the second file.
    doc.load_string("<config><resource id='a1' src='a1.xml' type='xml' team='a'/>"
                    "<resource id='b1' src='b1.xml' type='xml' team='b'/>"
                    "<resource id='n' src='none.xml' type='xml'/>"
                    "<resource id='b2' src='b2.xml' type='xml' team='b'/></config>");
    ConfigManager::getInstance()->destory(); // a fresh list
    ConfigManager::getInstance()->setup(doc);
    bool done = false;
    auto loader = LoaderCenter::getInstance()->loadTeam("b", [&] { done = true; });
    // Stops the test if the callback never comes, since the checks below need a finished load.
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    std::vector<std::string> asked;
    for (auto& r : server.requests())
        asked.push_back(r.target);
    EXPECT_EQ(asked, (std::vector<std::string>{"/b1.xml", "/b2.xml"}));
    EXPECT_TRUE(ConfigManager::getInstance()->getResource("b2")->loaded());
    EXPECT_FALSE(ConfigManager::getInstance()->getResource("a1")->loaded());
}
