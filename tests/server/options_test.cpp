// Command-line options of varnok-server: any order, --help wins, clear words for what is wrong.
#include "options.h"

#include <gtest/gtest.h>

#include <stdexcept>

using server::parseOptions;

TEST(Options, AnyOrderAndHelpWins) {
    server::Options o =
        parseOptions({"--threads", "3", "--http", "0.0.0.0:9000", "--db", "/tmp/x.db",
                      "--chat-per-address", "40", "--hash-cost", "test", "--hash-queue", "0"});
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.http.host, "0.0.0.0");
    EXPECT_EQ(o.http.port, 9000);
    EXPECT_EQ(o.db, "/tmp/x.db");
    EXPECT_EQ(o.chatPerAddress, 40u);
    EXPECT_EQ(o.hashCost, server::HashCost::Test);
    EXPECT_EQ(o.hashQueue, 0u);
    EXPECT_TRUE(parseOptions({"--bogus", "--db", "--help"}).help);
    EXPECT_NE(std::string(server::usageText()).find("--http-per-address"), std::string::npos);
}

TEST(Options, WhatIsWrongIsSaid) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--db"}, "option --db needs a value"},
        {{"--db", "--threads", "2"}, "option --db needs a value"},
        {{"--http", "nohost"}, "--http wants HOST:PORT"},
        {{"--threads", "0"}, "--threads wants a whole number from 1 to 64"},
        {{"--hash-cost", "cheap"}, "--hash-cost wants interactive or test"},
    };
    for (const Case& c : cases) {
        try {
            parseOptions(c.args);
            ADD_FAILURE() << c.says;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}
