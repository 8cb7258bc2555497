// Storage failures say what failed, and a database that a failed start created is not left behind.
#include "server_fixture.h"

#include "storage/sqlite/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace servertest;

TEST(Database, AFullDiskIsReportedAsTheStatementThatFailed) {
    TempDir dir;
    server::SqliteConnection db((dir.path / "full.db").string());
    db.execScript("CREATE TABLE t (x TEXT)", "create a table");
    // A page limit stands in for a full disk: SQLite reports both as SQLITE_FULL.
    db.execScript("PRAGMA max_page_count = 8", "limit the pages");
    std::string message;
    try {
        server::SqliteTransaction tx(db);
        for (int i = 0; i < 100; ++i) {
            server::SqliteStatement& st = db.prepare("INSERT INTO t (x) VALUES (?1)");
            st.bind(1, std::string(4000, 'x')).run();
        }
        tx.commit();
    } catch (const server::DbError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("full"), std::string::npos) << message;
    EXPECT_EQ(message.find("schema"), std::string::npos) << message;
}

TEST(Database, AStartThatFailsLeavesNoNewDatabaseButKeepsAnOldOne) {
    TempDir dir;
    server::ServerConfig c;
    c.db = dir.path / "data" / "new.db";
    c.tables = dir.path / "no-tables-here";
    EXPECT_THROW(server::VarnokServer(c, [] { return std::int64_t{0}; }), std::exception);
    EXPECT_FALSE(std::filesystem::exists(c.db));

    c.db = dir.path / "old.db";
    server::SqliteConnection(c.db).execScript("CREATE TABLE keep (x)", "create a table");
    EXPECT_THROW(server::VarnokServer(c, [] { return std::int64_t{0}; }), std::exception);
    EXPECT_TRUE(std::filesystem::exists(c.db));
}
