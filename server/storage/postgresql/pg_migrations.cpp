#include "storage/postgresql/pg_migrations.h"

#include "storage/schema.h"

#include <string_view>

namespace server {

namespace {

int schemaVersion(PgConnection& db) {
    SqlStatement& exists = db.prepare("SELECT to_regclass('schema_version') IS NOT NULL");
    exists.step();
    bool has = exists.getText(0) == "t";
    exists.reset();
    if (!has)
        return 0;
    SqlStatement& st = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    st.step();
    int v = static_cast<int>(st.getInt(0));
    st.reset();
    return v;
}

// The server-side functions, written again at every start (CREATE OR REPLACE), so that a world
// always has those of the server that runs it.
//
// varnok_save_users(rows): a write of users worked out on a node from rows it read, sent as one
// statement so that no transaction waits on the node between statements. `rows` is a JSON array
// of {"before": row, "after": row}, a row being every column of users but pass_hash. The rows are
// locked in the order of their ids (as every writer locks them: no deadlock), and only when each
// is still its `before` are the `after`s written; otherwise nothing is, and the answer is false.
std::string functionsScript() {
    std::string columns;
    for (const schema::Table& t : schema::tables()) {
        if (std::string_view(t.name) != "users")
            continue;
        for (const schema::Column& c : t.columns) {
            std::string_view name = c.name;
            if (name == "user_id" || name == "pass_hash")
                continue;
            columns.append(columns.empty() ? "" : ", ").append(name);
        }
    }
    std::string sql;
    sql.append("CREATE OR REPLACE FUNCTION varnok_save_users(rows jsonb) RETURNS boolean\n"
               "LANGUAGE plpgsql AS $fn$\n"
               "DECLARE\n"
               "    r jsonb;\n"
               "    cur users;\n"
               "BEGIN\n"
               "    FOR r IN SELECT value FROM jsonb_array_elements(rows)\n"
               "             ORDER BY (value->'before'->>'user_id')::bigint LOOP\n"
               "        SELECT * INTO cur FROM users\n"
               "            WHERE user_id = (r->'before'->>'user_id')::bigint FOR UPDATE;\n"
               "        IF NOT FOUND OR to_jsonb(cur) - 'pass_hash' <> r->'before' THEN\n"
               "            RETURN false;\n"
               "        END IF;\n"
               "    END LOOP;\n"
               "    FOR r IN SELECT value FROM jsonb_array_elements(rows) LOOP\n"
               "        UPDATE users SET (");
    sql.append(columns).append(") = (SELECT ").append(columns);
    sql.append(" FROM jsonb_populate_record(NULL::users, r->'after'))\n"
               "            WHERE user_id = (r->'before'->>'user_id')::bigint;\n"
               "    END LOOP;\n"
               "    RETURN true;\n"
               "END\n"
               "$fn$;\n");
    return sql;
}

} // namespace

bool migratePostgres(PgConnection& db) {
    int version = schemaVersion(db);
    if (version > schema::kVersion)
        throw DbError("the database was written by a newer server (schema " +
                      std::to_string(version) + ")");
    if (version == schema::kVersion) {
        db.execScript(functionsScript().c_str(), "install the server-side functions");
        return false;
    }
    db.execScript(schema::createScript(SqlDialect::postgresql).c_str(), "create the schema");
    db.execScript("CREATE TABLE schema_version (version INTEGER NOT NULL)",
                  "record the schema version");
    SqlStatement& st = db.prepare("INSERT INTO schema_version (version) VALUES (?1)");
    st.bind(1, schema::kVersion);
    st.run();
    st.reset();
    db.execScript(functionsScript().c_str(), "install the server-side functions");
    return true;
}

} // namespace server
