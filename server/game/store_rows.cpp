/*
 * Turns rows of users and maps into structs and back for the store's statements. Columns are
 * matched by position alone, so the column lists, readUser, readMap and bindUser have to change
 * together: a column added to one and not the others shifts each value after it. userObject is the
 * exception, since its values go by column name. Nothing here steps or resets a statement; the
 * callers do that.
 */
#include "game/store_rows.h"

#include <string_view>

namespace server::store_rows {

namespace {

// Splits on exactly comma and space, so the lists must keep that separator. With "u.", "map_id,
// site_x" finds the comma at 6, resumes at 8 and gives "u.map_id, u.site_x".
std::string prefixed(std::string_view cols, const char* table) {
    std::string out;
    for (size_t at = 0; at < cols.size();) {
        size_t comma = cols.find(", ", at);
        if (!out.empty())
            out += ", ";
        out += table;
        out +=
            cols.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (comma == std::string_view::npos)
            break;
        at = comma + 2;
    }
    return out;
}

} // namespace

std::string userColumns(const char* table) {
    return prefixed(kUserColumns, table);
}

std::string mapColumns(const char* table) {
    return prefixed(kMapColumns, table);
}

std::string selectUsers(const char* rest, const char* table) {
    std::string out = "SELECT ";
    out += userColumns(table);
    out += ' ';
    out += rest;
    return out;
}

// Reads 25 columns in a row from `first`; sessionSite passes 1, so its map columns begin at 26.
// The version is not among them and stays empty unless the caller fills it, as readUsers does.
UserRow readUser(const SqlStatement& st, int first) {
    UserRow u;
    int c = first;
    u.id = st.getInt(c++);
    u.type = st.getText(c++);
    u.name = st.getText(c++);
    u.monsterType = st.getText(c++);
    u.img = st.getText(c++);
    u.info = st.getText(c++);
    // Shares the counter `c` with the direct reads, so the order of these lines is the order of
    // the columns.
    auto i = [&] { return static_cast<int>(st.getInt(c++)); };
    u.exp = i();
    u.point = i();
    u.siteX = i();
    u.siteY = i();
    u.posX = i();
    u.posY = i();
    u.level = i();
    u.rank = i();
    u.ad = i();
    u.ap = i();
    u.def = i();
    u.dex = i();
    u.hp = i();
    // Times are kept at 64 bits, not narrowed through `i`.
    u.cd = st.getInt(c++);
    u.safeCd = st.getInt(c++);
    u.gold = i();
    u.baseLevel = i();
    u.deadUntil = st.getInt(c++);
    u.slot = i();
    return u;
}

MapRow readMap(const SqlStatement& st, int first) {
    MapRow m;
    m.id = st.getInt(first);
    m.x = static_cast<int>(st.getInt(first + 1));
    m.y = static_cast<int>(st.getInt(first + 2));
    m.name = st.getText(first + 3);
    m.info = st.getText(first + 4);
    m.img = st.getText(first + 5);
    m.bgm = st.getText(first + 6);
    m.owner = st.getInt(first + 7);
    return m;
}

// The id is left out, so callers bind it themselves. 24 values are bound: saveChecked's first row
// starts at 3, fills up to 26 and gets 27 back, where its second row begins.
int bindUser(SqlStatement& st, const UserRow& u, int first) {
    int p = first;
    for (std::string_view text :
         {std::string_view(u.type), std::string_view(u.name), std::string_view(u.monsterType),
          std::string_view(u.img), std::string_view(u.info)})
        st.bind(p++, text);
    for (std::int64_t v :
         {std::int64_t(u.exp), std::int64_t(u.point), std::int64_t(u.siteX), std::int64_t(u.siteY),
          std::int64_t(u.posX), std::int64_t(u.posY), std::int64_t(u.level), std::int64_t(u.rank),
          std::int64_t(u.ad), std::int64_t(u.ap), std::int64_t(u.def), std::int64_t(u.dex),
          std::int64_t(u.hp), u.cd, u.safeCd, std::int64_t(u.gold), std::int64_t(u.baseLevel),
          u.deadUntil, std::int64_t(u.slot)})
        st.bind(p++, v);
    return p;
}

// The keys must be the column names of users, because jsonb_populate_recordset in addMap matches
// them by name.
nlohmann::json userObject(const UserRow& u, bool withId) {
    nlohmann::json out{{"type", u.type},
                       {"name", u.name},
                       {"monster_type", u.monsterType},
                       {"img", u.img},
                       {"info", u.info},
                       {"exp", u.exp},
                       {"point", u.point},
                       {"site_x", u.siteX},
                       {"site_y", u.siteY},
                       {"pos_x", u.posX},
                       {"pos_y", u.posY},
                       {"level", u.level},
                       {"rank", u.rank},
                       {"ad", u.ad},
                       {"ap", u.ap},
                       {"def", u.def},
                       {"dex", u.dex},
                       {"hp", u.hp},
                       {"cd", u.cd},
                       {"safe_cd", u.safeCd},
                       {"gold", u.gold},
                       {"base_level", u.baseLevel},
                       {"dead_until", u.deadUntil},
                       {"slot", u.slot}};
    // addMap passes false: its new monsters have no id yet, and its INSERT does not list user_id.
    if (withId)
        out["user_id"] = u.id;
    return out;
}

} // namespace server::store_rows
