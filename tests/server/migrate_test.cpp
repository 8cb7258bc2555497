// varnok-server --migrate-to: a SQLite world copied into PostgreSQL plays on there as it stood,
// and a copy into a database that already holds a world is refused and changes nothing.
#include "server_fixture.h"

#include "storage/storage.h"
#include "storage/world_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VARNOK_SERVER_BIN
#define VARNOK_SERVER_BIN "varnok-server"
#endif

extern char** environ;

using namespace servertest;

namespace {

constexpr const char* kPassword = "5f4dcc3b5aa765d61d8327deb882cf99";

struct ProgramRun {
    int code = -1;
    std::string output; // standard output and error
};

ProgramRun runServer(std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    args.insert(args.begin(), VARNOK_SERVER_BIN);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, VARNOK_SERVER_BIN, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ProgramRun run;
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " VARNOK_SERVER_BIN);
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        run.output.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string idOf(const json& login) {
    return login["user"]["user_id"].get<std::string>();
}

long long scalar(server::SqlConnection& db, const std::string& sql) {
    server::SqlStatement& st = db.prepare(sql);
    st.step();
    long long v = st.getInt(0);
    st.reset();
    return v;
}

} // namespace

TEST(MigrateTo, ASqliteWorldPlaysOnInPostgres) {
    TestServer srv;
    Client a(srv.port()), b(srv.port());
    std::string ia = idOf(a.signUp("xena", srv.prefix()));
    b.signUp("yuri", srv.prefix());
    srv.setUser(ia, "ad", 5000);
    srv.setUser(ia, "hp", 100000);
    json monster;
    const json town = a.call("map/get");
    for (const json& u : town["userList"])
        if (u["type"] == "2")
            monster = u;
    ASSERT_EQ(a.call("fight/doFight", {{"user_id", monster["user_id"]}})["s"], 1);
    ASSERT_EQ(a.call("map/add", {{"name", "北の森"},
                                 {"site", "0,2"},
                                 {"info", "100% trees"},
                                 {"img", srv.prefix() + "maps/new.jpg"},
                                 {"bgm", "1"}})["s"],
              server::code::badSite); // not next to 0,0: changes nothing
    json before = a.call("user/login", {{"name", "xena"}, {"password", kPassword}})["user"];
    json siteBefore = a.call("map/get");
    srv.server().stop();

    PgTestDatabase target;
    ProgramRun copy = runServer({"--db", srv.dbPath().string(), "--migrate-to", target.url()});
    ASSERT_EQ(copy.code, 0) << copy.output;
    EXPECT_NE(copy.output.find("2 players"), std::string::npos) << copy.output;
    EXPECT_NE(copy.output.find("the counts match"), std::string::npos) << copy.output;

    // A node on the copy: the same session, the same player, the same site, the same password.
    server::VarnokServer& node = srv.addNode([&](server::ServerConfig& c) { c.db = target.url(); });
    Client onPg(node.httpPort());
    onPg.cookie = a.cookie;
    EXPECT_EQ(onPg.call("map/get"), siteBefore);
    json login = onPg.call("user/login", {{"name", "xena"}, {"password", kPassword}});
    ASSERT_EQ(login["s"], 1) << login.dump();
    EXPECT_EQ(login["user"], before);
    // New rows go on after the copied ones: a new player ranks third with a new id.
    Client c(node.httpPort());
    json third = c.signUp("zoe", srv.prefix());
    EXPECT_EQ(third["user"]["rank"], 3);
    auto db = server::openConnection(target.url());
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM users WHERE user_id = " + idOf(third)), 1);

    // A second copy into the same database is refused, and nothing changes there.
    long long users = scalar(*db, "SELECT COUNT(*) FROM users");
    ProgramRun again = runServer({"--db", srv.dbPath().string(), "--migrate-to", target.url()});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.output.find("already holds a world"), std::string::npos) << again.output;
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM users"), users);
}

TEST(MigrateTo, WhatCannotBeCopiedIsNamed) {
    TempDir dir;
    PgTestDatabase target;
    ProgramRun missing =
        runServer({"--db", (dir.path / "none.db").string(), "--migrate-to", target.url()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.output.find("no SQLite database"), std::string::npos) << missing.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "none.db"));
    ProgramRun notPg =
        runServer({"--db", (dir.path / "none.db").string(), "--migrate-to", "/tmp/x.db"});
    EXPECT_EQ(notPg.code, 2) << notPg.output;
    // A password in the URL is never repeated.
    TestServer world;
    world.server().stop();
    ProgramRun down = runServer({"--db", world.dbPath().string(), "--migrate-to",
                                 "postgresql://varnok:s3cret@127.0.0.1:1/none"});
    EXPECT_EQ(down.code, 1);
    EXPECT_NE(down.output.find("cannot connect to postgresql://varnok:***@127.0.0.1:1/none"),
              std::string::npos)
        << down.output;
    EXPECT_EQ(down.output.find("s3cret"), std::string::npos) << down.output;
}
