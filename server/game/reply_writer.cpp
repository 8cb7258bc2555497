/*
 * Builds the replies by appending to one string, from small member helpers up to whole site and
 * fight replies. Each member helper leaves a trailing comma, which closeObject overwrites with the
 * closing brace, so the last thing written before closeObject must be a member. Values of text
 * members are escaped by appendJsonString, while keys go out as they are and must need no
 * escaping.
 */
#include "game/reply_writer.h"

#include "game/checks.h"
#include "game/reply_json.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

// Strict check: besides stray or missing continuation bytes it refuses overlong forms, surrogates
// and code points above 0x10FFFF. An empty text is valid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80             ? 1
                   : (c & 0xE0) == 0xC0 ? 2
                   : (c & 0xF0) == 0xE0 ? 3
                   : (c & 0xF8) == 0xF0 ? 4
                                        : 0;
        // Also keeps the loop below inside the text when a sequence is cut off at its end.
        if (n == 0 || i + n > s.size())
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For C3 A9 that leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point that needs each length, indexed by n. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

void appendNumber(std::string& out, std::int64_t v) {
    out += std::to_string(v);
}

// "key":
void key(std::string& out, const char* k) {
    out += '"';
    out += k;
    out += "\":";
}

void textMember(std::string& out, const char* k, std::string_view v) {
    key(out, k);
    appendJsonString(out, v);
    out += ',';
}

void numberMember(std::string& out, const char* k, std::int64_t v) {
    key(out, k);
    appendNumber(out, v);
    out += ',';
}

// The object must have at least one member; on an empty one this would overwrite the opening
// brace.
void closeObject(std::string& out) {
    out.back() = '}'; // the last member's comma
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    // The loop below copies bytes from 0x80 up unchanged, which is right only for valid UTF-8.
    // Anything else takes the slower way through clientJson, which replaces the bad bytes and adds
    // the quotes itself.
    if (!validUtf8(text)) {
        out += clientJson(nlohmann::json(std::string(text)));
        return;
    }
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '%':
            out += "\\u0025";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Ids, site and position go out as strings, the counters as numbers; gold appears under the key
// mapPoint.
void appendUserJson(std::string& out, const UserRow& u, const std::string& imgPrefix) {
    out += '{';
    textMember(out, "user_id", std::to_string(u.id));
    textMember(out, "name", u.name);
    textMember(out, "type", u.type);
    textMember(out, "monster_type", u.monsterType);
    textMember(out, "img", imgPrefix + u.img);
    textMember(out, "info", u.info);
    numberMember(out, "exp", u.exp);
    numberMember(out, "point", u.point);
    textMember(out, "site", formatXY(u.siteX, u.siteY));
    textMember(out, "position", formatXY(u.posX, u.posY));
    numberMember(out, "level", u.level);
    numberMember(out, "rank", u.rank);
    numberMember(out, "ad", u.ad);
    numberMember(out, "ap", u.ap);
    numberMember(out, "def", u.def);
    numberMember(out, "dex", u.dex);
    numberMember(out, "hp", u.hp);
    numberMember(out, "cd", u.cd);
    numberMember(out, "safeCd", u.safeCd);
    numberMember(out, "mapPoint", u.gold);
    closeObject(out);
}

void appendMapJson(std::string& out, const MapRow& m, const std::string& imgPrefix) {
    out += '{';
    textMember(out, "map_id", std::to_string(m.id));
    textMember(out, "name", m.name);
    textMember(out, "info", m.info);
    textMember(out, "img", imgPrefix + m.img);
    textMember(out, "bgm", m.bgm);
    textMember(out, "site", formatXY(m.x, m.y));
    closeObject(out);
}

std::string siteContentText(const std::vector<UserRow>& users, const MapRow& map,
                            const std::string& imgPrefix) {
    std::string out;
    // Only an estimate to spare reallocations; a longer reply still grows the string.
    out.reserve(64 + users.size() * 400);
    out += "{\"s\":1,\"userList\":[";
    for (size_t i = 0; i < users.size(); ++i) {
        if (i)
            out += ',';
        appendUserJson(out, users[i], imgPrefix);
    }
    out += "],\"map\":";
    appendMapJson(out, map, imgPrefix);
    // The map object leaves no trailing comma, so the brace is appended here; closeObject would
    // eat the map's own brace.
    out += '}';
    return out;
}

std::string fightText(const UserRow& a, const UserRow& b, const std::vector<FightTurn>& turns,
                      int exp, int levelUp, std::int64_t winner, const std::string& imgPrefix) {
    std::string out;
    out.reserve(1000 + turns.size() * 64);
    out += '{';
    numberMember(out, "exp", exp);
    numberMember(out, "levelUp", levelUp);
    key(out, "record");
    out += '[';
    for (const FightTurn& t : turns) {
        out += '{';
        numberMember(out, "damageAd", t.damageAd);
        numberMember(out, "damageAp", t.damageAp);
        textMember(out, "hurtUser", t.hurtUser);
        numberMember(out, "type", t.type);
        closeObject(out);
        out += ',';
    }
    // Without turns the last character is the opening bracket, which must stay; otherwise it is
    // the comma after the last turn, which the bracket replaces.
    if (turns.empty())
        out += ']';
    else
        out.back() = ']';
    out += ",\"s\":1,";
    key(out, "userA");
    appendUserJson(out, a, imgPrefix);
    out += ',';
    key(out, "userB");
    appendUserJson(out, b, imgPrefix);
    out += ',';
    // Written as text like user_id, so the two compare directly. Being a member, it also leaves
    // the comma closeObject needs.
    textMember(out, "winner", std::to_string(winner));
    closeObject(out);
    return out;
}

} // namespace server
