// Command-line options of varnok-server: any order, --help wins, clear words for what is wrong.
#include "options.h"

#include "node_config.h"

#include "chat/chat_bus.h"
#include "storage/postgresql/pg_connection.h"
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>

using server::parseOptions;

TEST(Options, AnyOrderAndHelpWins) {
    server::Options o =
        parseOptions({"--threads", "3", "--http", "0.0.0.0:9000", "--db", "/tmp/x.db",
                      "--chat-per-address", "40", "--hash-cost", "test", "--hash-queue", "0",
                      "--hash-per-address", "3", "--chat-connections", "50"});
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.http.host, "0.0.0.0");
    EXPECT_EQ(o.http.port, 9000);
    EXPECT_EQ(o.db, "/tmp/x.db");
    EXPECT_EQ(o.chatPerAddress, 40u);
    EXPECT_EQ(o.hashCost, server::HashCost::Test);
    EXPECT_EQ(o.hashQueue, 0u);
    EXPECT_EQ(o.hashPerAddress, 3u);
    EXPECT_EQ(o.chatConnections, 50u);
    const server::ServerConfig config = server::serverConfig(o);
    EXPECT_EQ(config.http.hashPerAddress, 3u);
    EXPECT_FALSE(config.http.tls.enabled()); // clear text unless asked
    EXPECT_FALSE(config.chat.tls.enabled());
    EXPECT_TRUE(config.chat.trustedProxies.empty()); // nobody's PROXY header unless asked
    const server::ServerConfig tls = server::serverConfig(
        parseOptions({"--tls-key", "/k.pem", "--tls-cert", "/c.pem", "--trusted-proxy",
                      "10.0.0.5,::ffff:10.0.0.6,2001:DB8::1"}));
    EXPECT_EQ(tls.http.tls.cert, "/c.pem");
    EXPECT_EQ(tls.http.tls.key, "/k.pem");
    EXPECT_EQ(tls.chat.tls.cert, "/c.pem"); // the relay over TLS with the same certificate
    EXPECT_EQ(tls.chat.tls.key, "/k.pem");
    EXPECT_EQ(tls.chat.trustedProxies,
              (std::vector<std::string>{"10.0.0.5", "10.0.0.6", "2001:db8::1"}));
    EXPECT_EQ(config.chat.maxConnections, 50u);
    // The defaults are those of the settings, in one place.
    const server::Options defaults = parseOptions({});
    EXPECT_EQ(defaults.hashQueue, server::HttpConfig{}.hashQueue);
    EXPECT_EQ(defaults.hashPerAddress, server::HttpConfig{}.hashPerAddress);
    EXPECT_EQ(defaults.chatConnections, server::ChatConfig{}.maxConnections);
    EXPECT_NE(std::string(server::usageText())
                  .find("(default " + std::to_string(server::HttpConfig{}.hashQueue) + ")"),
              std::string::npos);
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
        {{"--chat-bus", "tcp://r:1"}, "--chat-bus wants redis://"},
        {{"--chat-bus", "redis://r:99999"}, "--chat-bus wants redis://"},
        {{"--migrate-to", "/tmp/y.db"}, "--migrate-to wants a postgresql:// URL"},
        {{"--db", "postgresql:///w", "--migrate-to", "postgresql:///v"},
         "--migrate-to copies a SQLite world"},
        {{"--tls-cert", "/etc/ssl/a.pem"}, "--tls-cert and --tls-key come together"},
        {{"--tls-key", "/etc/ssl/a.key"}, "--tls-cert and --tls-key come together"},
        {{"--trusted-proxy", "lb.internal"}, "--trusted-proxy wants numeric IP addresses"},
        {{"--trusted-proxy", "10.0.0.5,"}, "not \"\""},
        {{"--trusted-proxy", "10.0.0.0/24"}, "not \"10.0.0.0/24\""},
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

TEST(Options, TheStoreAndTheChatBusOfSeveralNodes) {
    server::Options o = parseOptions(
        {"--db", "postgresql://varnok@db:5432/world", "--chat-bus", "redis://:pw@bus:6380/w1"});
    // The address goes to the storage as given; openStorage tells the back ends apart.
    EXPECT_EQ(o.db, "postgresql://varnok@db:5432/world");
    EXPECT_EQ(parseOptions({"--db", "postgres:///w"}).db, "postgres:///w");
    EXPECT_EQ(parseOptions({}).db, server::defaultStorageAddress());

    struct Case {
        const char* url;
        bool valid;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* channel;
    };
    const Case cases[] = {
        {"redis://127.0.0.1:7000", true, "127.0.0.1", 7000, "", "", "varnok-chat"},
        {"redis://bus", true, "bus", 6379, "", "", "varnok-chat"},
        {"redis://:s3cret@bus:6380/w1", true, "bus", 6380, "", "s3cret", "varnok-chat:w1"},
        {"redis://game:s3cret@bus/", true, "bus", 6379, "game", "s3cret", "varnok-chat"},
        {"redis://bus:0", false, "", 0, "", "", ""},
        {"redis://:6379", false, "", 0, "", "", ""},
        {"redis://bus/a b", false, "", 0, "", "", ""},
        {"redis://user@bus", false, "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        auto a = server::parseRedisUrl(c.url);
        ASSERT_EQ(a.has_value(), c.valid) << c.url;
        if (!a)
            continue;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->user, c.user) << c.url;
        EXPECT_EQ(a->password, c.password) << c.url;
        EXPECT_EQ(a->channel, c.channel) << c.url;
    }
    // A password never reaches a message.
    EXPECT_EQ(server::redactedUrl("postgresql://varnok:s3cret@db/w"),
              "postgresql://varnok:***@db/w");
    EXPECT_EQ(server::redactedUrl("postgresql://varnok@db/w"), "postgresql://varnok@db/w");
}

// An installed server finds its data where it was installed, not in the tree it was built from.
TEST(Options, TheDataFoldersAreTheInstalledOnesWhereInstalled) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "varnok-options-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path prefix = dir;
    const fs::path program = prefix / "sbin" / "varnok-server";
    const server::DataFolders built = server::defaultDataFolders(program);
    EXPECT_TRUE(fs::exists(built.tables / "level_static_table.csv")) << built.tables;

    fs::create_directories(prefix / "share" / "varnok-server" / "pics");
    fs::create_directories(prefix / "share" / "varnok-server" / "client");
    std::ofstream(prefix / "share" / "varnok-server" / "client" / "config.xml") << "<config/>";
    const server::DataFolders installed = server::defaultDataFolders(program);
    EXPECT_EQ(installed.pics, prefix / "share" / "varnok-server" / "pics");
    EXPECT_EQ(installed.client, prefix / "share" / "varnok-server" / "client");
    EXPECT_EQ(installed.tables, installed.client);
    fs::remove_all(prefix);
}
