// The game API over real HTTP: reply shapes, accounts and sessions, fights and their effects,
// every failure code, cool-down and protection, ranks, levels, points, sites and maps, bad bodies
// and two players at once.
#include "server_fixture.h"

#include "game/fight.h"
#include "game/monsters.h"
#include "storage/sqlite/sqlite_connection.h"

#include <gtest/gtest.h>

#include <thread>

using namespace servertest;

namespace {

// Thirty-two lowercase hex digits, the form that registration accepts; the word PASSWORD in its
// place is refused as a bad request below. The tests also log in with it after signUp, so the
// fixture has to register its players with this same value.
constexpr const char* kPassword = "5f933566e6a228758725650790720349";

// Checks the members of a user record and their JSON types.
void expectUserRecord(const json& u) {
    // An ASSERT leaves only this helper, not the calling test, which goes on after the failure is
    // recorded.
    ASSERT_TRUE(u.is_object()) << u.dump();
    // contains() has to come first: reading a missing key of a const json object is undefined
    // behaviour, and the short-circuit keeps a missing member an ordinary failure. Ids are strings
    // here, so comparisons elsewhere are made with text and not with numbers.
    for (const char* text :
         {"user_id", "name", "type", "monster_type", "img", "info", "site", "position"})
        EXPECT_TRUE(u.contains(text) && u[text].is_string()) << text << " in " << u.dump();
    // is_number_integer() refuses a value written with a fraction, such as 1.0, and a number sent
    // as text.
    for (const char* number : {"exp", "point", "level", "rank", "ad", "ap", "def", "dex", "hp",
                               "cd", "safeCd", "mapPoint"})
        EXPECT_TRUE(u.contains(number) && u[number].is_number_integer())
            << number << " in " << u.dump();
}

// A full map record, as a site reply carries it. The entries of the "maps" list are shorter, with
// three members, and would fail here.
void expectMapRecord(const json& m) {
    ASSERT_TRUE(m.is_object()) << m.dump();
    for (const char* text : {"map_id", "name", "info", "img", "bgm", "site"})
        EXPECT_TRUE(m.contains(text) && m[text].is_string()) << text << " in " << m.dump();
}

// Takes the object that directly holds "userList" and "map". For map/get that is the whole reply;
// for user/moveSite it is the reply's "map" member.
void expectSiteContent(const json& c) {
    ASSERT_TRUE(c.contains("userList") && c["userList"].is_array()) << c.dump();
    for (const json& u : c["userList"])
        expectUserRecord(u);
    ASSERT_TRUE(c.contains("map")) << c.dump();
    expectMapRecord(c["map"]);
}

// Type "2" marks a monster, while a player has "1". The records are copied, so they outlive the
// reply, and they keep the order of the list, which callers rely on when they take the first, the
// last or the i-th monster.
std::vector<json> monstersIn(const json& content) {
    std::vector<json> out;
    for (const json& u : content["userList"])
        if (u["type"] == "2")
            out.push_back(u);
    return out;
}

bool listHas(const json& content, const std::string& id) {
    for (const json& u : content["userList"])
        if (u["user_id"] == id)
            return true;
    return false;
}

// Takes the whole reply of a login or signUp, not the user record inside it. The reply must be a
// successful one, since a failure has no user to read.
std::string idOf(const json& login) {
    return login["user"]["user_id"].get<std::string>();
}

// Every test runs against each storage back end.
struct ApiTest : ::testing::TestWithParam<Backend> {
    // GoogleTest builds a new fixture for each test, so each starts with its own server and no
    // players left from another. Expectations such as rank 1 for the first player to register
    // depend on that.
    TestServer srv{{}, false, {}, GetParam()};
    // Makes a player far stronger than anything around.
    void makeStrong(const std::string& id) {
        // The values go directly into storage, past the rules of the API. ap and def keep what
        // registration gave them.
        srv.setUser(id, "ad", 5000);
        srv.setUser(id, "hp", 100000);
        srv.setUser(id, "dex", 1000);
    }
    // Overwrites the three columns that makeStrong sets and clears ap as well, so it also works on
    // a player who was made strong earlier in the test.
    void makeWeak(const std::string& id) {
        srv.setUser(id, "hp", 1);
        srv.setUser(id, "ad", 0);
        srv.setUser(id, "ap", 0);
        srv.setUser(id, "dex", 0);
    }
};

} // namespace

// One player goes from registration through login to the site, the ranking and two edits, with the
// shape of the replies checked on the way. The later calls depend on the cookie that the login
// leaves in the client.
TEST_P(ApiTest, RegisterLoginAndEveryReplyShape) {
    Client c(srv.port());
    // The picture has to lie under the server's image prefix and exist there, or the registration
    // is refused as a bad request.
    json reg = c.call("user/register", {{"name", "alice"},
                                        {"password", kPassword},
                                        {"img", srv.prefix() + "players/hero01.png"},
                                        {"info", ""}});
    EXPECT_GT(reg["s"].get<int>(), 0) << reg.dump();
    EXPECT_TRUE(c.cookie.empty()) << "registration opens no session";

    json login = c.call("user/login", {{"name", "alice"}, {"password", kPassword}});
    ASSERT_GT(login["s"].get<int>(), 0) << login.dump();
    for (const char* n :
         {"cd", "safeCd", "levelUpPoint", "mapCreateCost", "fightWinEarn", "timestamp"})
        EXPECT_TRUE(login[n].is_number_integer()) << n;
    // An exact comparison, made against the test server's own clock, which the tests move forward
    // with advance().
    EXPECT_EQ(login["timestamp"].get<std::int64_t>(), srv.now());
    ASSERT_TRUE(login["maps"].is_array());
    EXPECT_GE(login["maps"].size(), 5u);
    for (const json& m : login["maps"]) {
        // Exactly name, site and info: a further member in the list would fail here even if the
        // three are right.
        EXPECT_EQ(m.size(), 3u) << m.dump();
        EXPECT_TRUE(m["name"].is_string() && m["site"].is_string() && m["info"].is_string());
    }
    expectUserRecord(login["user"]);
    const json& me = login["user"];
    EXPECT_EQ(me["type"], "1");
    EXPECT_EQ(me["site"], "0,0");
    EXPECT_EQ(me["level"], 1);
    EXPECT_EQ(me["rank"], 1);
    EXPECT_EQ(me["img"], srv.prefix() + "players/hero01.png");

    // The session cookie: random, HttpOnly, SameSite, with an expiry.
    EXPECT_NE(c.setCookieHeader.find("HttpOnly"), std::string::npos);
    EXPECT_NE(c.setCookieHeader.find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(c.setCookieHeader.find("Max-Age="), std::string::npos);
    // The client keeps only the name=value pair, without the attributes. The name with its equals
    // sign has 12 characters and the token 64, so 76 in all.
    EXPECT_EQ(c.cookie.size(), std::string("vnk_session=").size() + 64);

    json site = c.call("map/get");
    expectSiteContent(site);
    EXPECT_EQ(site["map"]["site"], "0,0");
    EXPECT_TRUE(listHas(site, idOf(login)));
    EXPECT_EQ(monstersIn(site).size(), 3u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // address starts with the image prefix.
    for (const json& m : monstersIn(site))
        EXPECT_EQ(m["img"].get<std::string>().rfind(srv.prefix(), 0), 0u);

    json refresh = c.call("map/refreshMap");
    expectSiteContent(refresh);
    // Login and refresh must give the same list of maps, in the same order and with the same
    // members.
    EXPECT_EQ(refresh["maps"], login["maps"]);

    json top = c.call("user/getTopRank");
    ASSERT_TRUE(top["users"].is_array());
    ASSERT_EQ(top["users"].size(), 1u);
    expectUserRecord(top["users"][0]);

    json info = c.call("user/updateInfo", {{"info", "勇者"}});
    EXPECT_GT(info["s"].get<int>(), 0);
    json pos = c.call("user/movePosition", {{"position", "270,40"}});
    EXPECT_GT(pos["s"].get<int>(), 0);
    json after = c.call("map/get");
    for (const json& u : after["userList"])
        if (u["user_id"] == idOf(login)) {
            EXPECT_EQ(u["info"], "勇者");
            EXPECT_EQ(u["position"], "270,40");
        }
}

TEST_P(ApiTest, WrongPasswordDuplicateNameAndSessions) {
    Client a(srv.port());
    a.signUp("bob", srv.prefix());
    Client b(srv.port());
    // This has the length and the alphabet of a valid password value, so the login fails for being
    // wrong and not for being malformed.
    json wrong = b.call("user/login", {{"name", "bob"}, {"password", std::string(32, 'a')}});
    EXPECT_LE(wrong["s"].get<int>(), 0);
    EXPECT_TRUE(b.cookie.empty());
    json nobody = b.call("user/login", {{"name", "nobody"}, {"password", kPassword}});
    EXPECT_LE(nobody["s"].get<int>(), 0);
    json dup = b.call("user/register", {{"name", "bob"},
                                        {"password", kPassword},
                                        {"img", srv.prefix() + "players/hero01.png"},
                                        {"info", ""}});
    EXPECT_LE(dup["s"].get<int>(), 0);

    // Every endpoint but register and login needs a session.
    for (const char* ep :
         {"fight/doFight", "user/addPoint", "map/get", "user/levelUp", "user/updateInfo",
          "user/moveSite", "user/movePosition", "user/getTopRank", "map/add", "map/refreshMap"}) {
        // The calls carry no fields, and several of these endpoints need some. Getting notLoggedIn
        // and not badRequest shows that the session is checked before the body's fields.
        EXPECT_EQ(b.call(ep)["s"], server::code::notLoggedIn) << ep;
    }
    // A token of the right length and form that was never handed out must count as no session.
    b.cookie = "vnk_session=" + std::string(64, 'f');
    EXPECT_EQ(b.call("map/get")["s"], server::code::notLoggedIn);

    // The password is stored as argon2id of the digest, never as the digest.
    {
        // Reads the stored row over a separate database connection, because no reply shows the
        // hash. The block ends the connection's use before the test goes on.
        auto db = srv.connect();
        auto& st = db->prepare("SELECT pass_hash FROM users WHERE name = 'bob'");
        ASSERT_TRUE(st.step());
        // Copied into a string of its own before the statement is reset.
        std::string hash = st.getText(0);
        st.reset();
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
        EXPECT_EQ(hash.find(kPassword), std::string::npos);
    }

    // A session expires.
    EXPECT_TRUE(a.call("map/get").contains("userList"));
    // The session was used just before, so a full lifetime plus one second passes both since the
    // login and since the last use.
    srv.advance(srv.server().game().rules().sessionSeconds + 1);
    EXPECT_EQ(a.call("map/get")["s"], server::code::notLoggedIn);
}

TEST_P(ApiTest, TextsComeBackExactlyThroughTheClientsDecoding) {
    // Percent escapes, backslash-u sequences, quotes, SQL and HTML must all survive: a stored text
    // that broke the client's decoding would break the site view for everybody there.
    const std::vector<std::string> texts = {"100%22 sure %41",    R"(back\slash \u0041 \\u)",
                                            "say \"hi\"",         "Robert'); DROP TABLE users;--",
                                            "<b>bold</b> & more", "中文 名字"};
    Client c(srv.port());
    int n = 0;
    for (const std::string& t : texts) {
        // The number makes the name unique, and the text's first 10 bytes put its special
        // characters into the name too: the first becomes "0p100%22 sur". The cut counts bytes, so
        // a new text must not be split inside a character. The Chinese one has 3+3+1+3 bytes up to
        // its third character and ends cleanly at 10.
        std::string name = std::to_string(n++) + "p" + t.substr(0, 10);
        json reg = c.call("user/register", {{"name", name},
                                            {"password", kPassword},
                                            {"img", srv.prefix() + "players/hero01.png"},
                                            {"info", t}});
        ASSERT_GT(reg["s"].get<int>(), 0) << name;
        json login = c.call("user/login", {{"name", name}, {"password", kPassword}});
        ASSERT_GT(login["s"].get<int>(), 0) << name;
        EXPECT_EQ(login["user"]["name"], name);
        EXPECT_EQ(login["user"]["info"], t);
    }
    json top = c.call("user/getTopRank");
    // The ranking is one more reply that has to carry all the names at once; one entry per text
    // shows that none broke it or dropped out.
    EXPECT_EQ(top["users"].size(), texts.size());
    // map/get is written straight as text, map/refreshMap through a JSON tree: the same site.
    json fast = c.call("map/get"), tree = c.call("map/refreshMap");
    // The two members are compared one by one, not the whole replies, because map/refreshMap also
    // carries the list of maps.
    EXPECT_EQ(fast["userList"], tree["userList"]);
    EXPECT_EQ(fast["map"], tree["map"]);
    EXPECT_EQ(fast["s"], 1);
}

TEST_P(ApiTest, BadBodiesGetFailureRepliesAndChangeNothing) {
    Client c(srv.port());
    // Signing up first gives the client a session, so the cases below fail on their bodies and not
    // for want of a login. The reply is kept as the state to compare with at the end.
    json login = c.signUp("carol", srv.prefix());
    const std::string img = srv.prefix() + "players/hero01.png";
    // The body is kept as finished text, since some cases are not valid JSON or not valid UTF-8
    // and could not be built as a json value.
    struct Case {
        const char* endpoint;
        std::string body;
    };
    // Coordinates have one accepted spelling, so a plus sign, a leading zero, minus zero and a
    // space are refused. The points spent must be whole, not negative and add up to usedPoint: 2
    // against 1+0+0+0 fails. The case with 4294967297 and 4294967296 guards against narrowing: cut
    // to 32 bits they would become 1 and 0, and 0+1+0+0 would then match usedPoint. bgm must be
    // text and one of the accepted values.
    const std::vector<Case> cases = {
        {"map/get", "not json"},
        {"map/get", "[1,2]"},
        {"map/get", ""},
        {"user/register",
         json{{"name", 5}, {"password", kPassword}, {"img", img}, {"info", ""}}.dump()},
        {"user/register",
         json{
             {"name", std::string(20000, 'x')}, {"password", kPassword}, {"img", img}, {"info", ""}}
             .dump()},
        {"user/register",
         json{{"name", "a\nb"}, {"password", kPassword}, {"img", img}, {"info", ""}}.dump()},
        {"user/register",
         json{{"name", "ok"}, {"password", "PASSWORD"}, {"img", img}, {"info", ""}}.dump()},
        {"user/register", json{{"name", "ok"},
                               {"password", kPassword},
                               {"img", "http://evil.example/x.png"},
                               {"info", ""}}
                              .dump()},
        {"user/register", json{{"name", "ok"},
                               {"password", kPassword},
                               {"img", srv.prefix() + "../secret.png"},
                               {"info", ""}}
                              .dump()},
        {"user/register", json{{"name", "ok"},
                               {"password", kPassword},
                               {"img", srv.prefix() + "players/x.exe"},
                               {"info", ""}}
                              .dump()},
        // Under the image site, but no such picture there.
        {"user/register", json{{"name", "ok"},
                               {"password", kPassword},
                               {"img", srv.prefix() + "players/missing.png"},
                               {"info", ""}}
                              .dump()},
        {"user/register", json{{"name", "ok"}, {"password", kPassword}, {"img", img}}.dump()},
        {"user/register", "{\"name\":\"\xff\xfe\",\"password\":\"" + std::string(kPassword) +
                              "\",\"img\":\"" + img + "\",\"info\":\"\"}"},
        {"user/updateInfo", json{{"info", std::string(201, 'i')}}.dump()},
        {"user/updateInfo", json{{"info", json::array()}}.dump()},
        {"user/movePosition", json{{"position", "1, 2"}}.dump()},
        {"user/movePosition", json{{"position", "+1,2"}}.dump()},
        {"user/movePosition", json{{"position", "01,2"}}.dump()},
        {"user/movePosition", json{{"position", "1,2,3"}}.dump()},
        {"user/movePosition", json{{"position", "-0,5"}}.dump()},
        {"user/movePosition", json{{"position", "a,b"}}.dump()},
        {"user/movePosition", json{{"position", "-500,0"}}.dump()},
        {"user/movePosition", json{{"position", 12}}.dump()},
        {"user/moveSite", json{{"site", "1;0"}}.dump()},
        {"user/moveSite", json{{"site", "99999999,0"}}.dump()},
        {"user/addPoint",
         json{{"usedPoint", 1.5}, {"ad", 1.5}, {"ap", 0}, {"def", 0}, {"dex", 0}}.dump()},
        {"user/addPoint",
         json{{"usedPoint", "1"}, {"ad", 1}, {"ap", 0}, {"def", 0}, {"dex", 0}}.dump()},
        {"user/addPoint",
         json{{"usedPoint", 0}, {"ad", -1}, {"ap", 1}, {"def", 0}, {"dex", 0}}.dump()},
        {"user/addPoint",
         json{{"usedPoint", 2}, {"ad", 1}, {"ap", 0}, {"def", 0}, {"dex", 0}}.dump()},
        {"user/addPoint",
         json{{"usedPoint", 4294967297.0}, {"ad", 4294967296.0}, {"ap", 1}, {"def", 0}, {"dex", 0}}
             .dump()},
        {"fight/doFight", json{{"user_id", json::object()}}.dump()},
        {"fight/doFight", json{{"user_id", "1 OR 1=1"}}.dump()},
        {"map/add",
         json{{"name", "m"}, {"site", "0,1"}, {"info", "i"}, {"img", img}, {"bgm", "7"}}.dump()},
        {"map/add",
         json{{"name", "m"}, {"site", "0,1"}, {"info", "i"}, {"img", img}, {"bgm", 1}}.dump()},
        {"map/add",
         json{{"name", ""}, {"site", "0,1"}, {"info", "i"}, {"img", img}, {"bgm", "1"}}.dump()},
    };
    for (const Case& k : cases) {
        json r = c.raw(k.endpoint, k.body);
        // The body is cut to 200 characters in the message because one case holds a name of 20000.
        EXPECT_EQ(r["s"], server::code::badRequest) << k.endpoint << " " << k.body.substr(0, 200);
        EXPECT_TRUE(r["error"].is_string());
    }
    // A body over the size limit is refused before it is read, still with a JSON reply.
    json huge = c.raw("user/updateInfo", json{{"info", std::string(100000, 'x')}}.dump());
    EXPECT_EQ(huge["s"], server::code::badRequest);
    // The refusal shows twice, as HTTP status 413 and as the code in the JSON body, so lastResult
    // is read for the status of the call just made.
    EXPECT_EQ(c.lastResult->status, 413);
    // An unknown endpoint.
    EXPECT_EQ(c.call("user/deleteEverything")["s"], server::code::unknownEndpoint);

    // Nothing changed, and the server still answers.
    json me = c.call("user/login", {{"name", "carol"}, {"password", kPassword}})["user"];
    // The whole record is compared, so a refused body that still changed the text, the position,
    // the points or the attributes would show here.
    EXPECT_EQ(me, login["user"]);
}

// The reply of a site may be kept for many players, but never past a change: map/get shows, within
// the same second, what another player did through the server and what another program wrote
// to the database.
TEST_P(ApiTest, MapGetShowsEveryCommitAtOnce) {
    Client a(srv.port()), b(srv.port());
    std::string me = idOf(a.signUp("erin", srv.prefix()));
    std::string other = idOf(b.signUp("finn", srv.prefix()));
    // Returns a copy of the player's record, or a null value if the player is not in the list.
    // Reading a member of that null gives null again, so a missing player fails the comparison and
    // does not crash the test.
    auto record = [&](const json& site, const std::string& id) {
        for (const json& u : site["userList"])
            if (u["user_id"] == id)
                return u;
        return json();
    };
    // The values change with the round, position "10,20" with exp 70, then "11,20" with 71, then
    // "12,20" with 72, so a reply kept from an earlier round cannot pass.
    for (int round = 0; round < 3; ++round) {
        json before = a.call("map/get");
        EXPECT_EQ(a.call("map/get"), before);
        // Both players stand on the same site and must get the same reply, whoever asks. These
        // repeated calls also give the server a chance to keep a reply before the changes below.
        EXPECT_EQ(b.call("map/get"), before);
        const std::string position = std::to_string(10 + round) + ",20";
        ASSERT_EQ(b.call("user/movePosition", {{"position", position}})["s"], 1);
        EXPECT_EQ(record(a.call("map/get"), other)["position"], position);
        // This write bypasses the game's endpoints, so a kept reply must notice changes in the
        // database itself and not only those made by requests.
        srv.setUser(me, "exp", 70 + round);
        EXPECT_EQ(record(a.call("map/get"), me)["exp"], 70 + round);
        EXPECT_EQ(record(b.call("map/get"), me)["exp"], 70 + round);
    }
}

TEST_P(ApiTest, BeatingAMonsterPaysAndItRespawns) {
    const server::Rules& rules = srv.server().game().rules();
    Client c(srv.port());
    json login = c.signUp("dave", srv.prefix());
    std::string me = idOf(login);
    makeStrong(me);
    json town = c.call("map/get");
    // Taken before the fight, because the record serves below as the expected opponent, as the
    // measure for the experience and as the full strength after the respawn.
    json monster = monstersIn(town).back(); // the highest level of the town
    ASSERT_GE(monster["level"].get<int>(), 1);

    json fight = c.call("fight/doFight", {{"user_id", monster["user_id"]}});
    ASSERT_EQ(fight["s"], 1) << fight.dump();
    // The fighters as they were before the fight, in the same records map/get gives.
    EXPECT_EQ(fight["userB"], monster);
    for (const json& u : town["userList"])
        if (u["user_id"] == me) {
            EXPECT_EQ(fight["userA"], u);
        }
    expectUserRecord(fight["userA"]);
    expectUserRecord(fight["userB"]);
    EXPECT_EQ(fight["userA"]["user_id"], me);
    EXPECT_EQ(fight["userB"]["user_id"], monster["user_id"]);
    ASSERT_TRUE(fight["record"].is_array());
    ASSERT_GE(fight["record"].size(), 1u);
    for (const json& t : fight["record"]) {
        // A turn names the fighter who was hurt by id, which must be one of the two, and gives
        // both kinds of damage as whole numbers.
        EXPECT_TRUE(t["hurtUser"] == me || t["hurtUser"] == monster["user_id"]);
        EXPECT_TRUE(t["damageAd"].is_number_integer() && t["damageAp"].is_number_integer());
        EXPECT_TRUE(t["type"] == 1 || t["type"] == 2);
    }
    EXPECT_EQ(fight["winner"], me);
    // The player is still at level 1, so the expected gain follows from that and the monster's
    // level.
    EXPECT_EQ(fight["exp"], server::fightExp(1, monster["level"].get<int>()));
    // Zero here, where the player wins. The next test has the other case, a monster that wins and
    // gains a level.
    EXPECT_EQ(fight["levelUp"], 0);

    json after = c.call("user/login", {{"name", "dave"}, {"password", kPassword}})["user"];
    EXPECT_EQ(after["exp"], fight["exp"]);
    // The gold column of the database appears as mapPoint in the user record. A new player starts
    // with startGold, and this win adds fightWinEarn once.
    EXPECT_EQ(after["mapPoint"], rules.startGold + rules.fightWinEarn);
    // cd is the moment at which the cool-down ends, not its length.
    EXPECT_EQ(after["cd"], srv.now() + rules.cd);
    EXPECT_FALSE(listHas(c.call("map/get"), monster["user_id"]));

    // Cool-down first, then the beaten monster.
    EXPECT_EQ(c.call("fight/doFight", {{"user_id", monster["user_id"]}})["s"],
              server::code::coolingDown);
    // Exactly the cool-down and no more: at the moment it ends the player may fight again. The
    // monster must still be away then, so this step needs a respawn time longer than the
    // cool-down.
    srv.advance(rules.cd);
    EXPECT_EQ(c.call("fight/doFight", {{"user_id", monster["user_id"]}})["s"],
              server::code::monsterBeaten);

    // Back after the respawn time, at full strength.
    srv.advance(rules.respawnSeconds);
    json back = c.call("map/get");
    ASSERT_TRUE(listHas(back, monster["user_id"]));
    for (const json& m : monstersIn(back))
        if (m["user_id"] == monster["user_id"]) {
            EXPECT_EQ(m["hp"], monster["hp"]);
        }
    // The earlier refusals leave nothing behind: with the cool-down over and the monster back, the
    // same challenge is accepted.
    EXPECT_EQ(c.call("fight/doFight", {{"user_id", monster["user_id"]}})["s"], 1);
}

TEST_P(ApiTest, NoGoldForALowerMonsterAndAMonsterThatWinsGrows) {
    const server::Rules& rules = srv.server().game().rules();
    Client c(srv.port());
    std::string me = idOf(c.signUp("erin", srv.prefix()));
    makeStrong(me);
    // At level 10 the player is above the town's first monster, so the win must leave the gold at
    // its starting value.
    srv.setUser(me, "level", 10);
    json monsters = monstersIn(c.call("map/get"));
    ASSERT_EQ(c.call("fight/doFight", {{"user_id", monsters[0]["user_id"]}})["winner"], me);
    EXPECT_EQ(c.call("user/login", {{"name", "erin"}, {"password", kPassword}})["user"]["mapPoint"],
              rules.startGold);

    // A weak player loses; the monster's experience passes its need and it gains a level.
    srv.advance(rules.cd);
    makeWeak(me);
    srv.setUser(me, "level", 1);
    // The second monster, because the first was just beaten and only a cool-down has passed since.
    json m = monsters[1];
    // expToLeave gives the experience needed to get past a level. With one point less than that,
    // even the smallest gain from the fight lifts the monster.
    int need = srv.server().game().tables().expToLeave(m["level"].get<int>());
    srv.setUser(m["user_id"], "exp", need - 1);
    json fight = c.call("fight/doFight", {{"user_id", m["user_id"]}});
    ASSERT_EQ(fight["s"], 1);
    EXPECT_EQ(fight["winner"], m["user_id"]);
    EXPECT_NE(fight["levelUp"], 0);
    for (const json& u : monstersIn(c.call("map/get")))
        if (u["user_id"] == m["user_id"]) {
            EXPECT_EQ(u["level"], m["level"].get<int>() + 1);
            // The new hp is the value from before the fight plus 10, so the damage taken in a
            // fight is not kept in the record.
            EXPECT_EQ(u["hp"], m["hp"].get<int>() + 10);
        }
    // The beaten player is protected.
    json self = c.call("user/login", {{"name", "erin"}, {"password", kPassword}})["user"];
    EXPECT_EQ(self["safeCd"], srv.now() + rules.safeCd);
}

TEST_P(ApiTest, RanksSwapOnlyWhenTheLowerRankedWinsAndTheLoserIsProtected) {
    const server::Rules& rules = srv.server().game().rules();
    Client first(srv.port()), second(srv.port()), third(srv.port());
    std::string a = idOf(first.signUp("first", srv.prefix()));
    std::string b = idOf(second.signUp("second", srv.prefix()));
    std::string c = idOf(third.signUp("third", srv.prefix()));
    // Reads the rank from the list that the first player sees, and gives -1 for a player who is
    // not in it. That player's session must therefore last through the test.
    auto rankOf = [&](const std::string& id) {
        json top = first.call("user/getTopRank");
        for (const json& u : top["users"])
            if (u["user_id"] == id)
                return u["rank"].get<int>();
        return -1;
    };
    // Ranks follow the order of registration, which the rest of the test builds on.
    EXPECT_EQ(rankOf(a), 1);
    EXPECT_EQ(rankOf(b), 2);
    EXPECT_EQ(rankOf(c), 3);

    // Rank 2 beats rank 1: they swap.
    makeStrong(b);
    json fight = second.call("fight/doFight", {{"user_id", a}});
    ASSERT_EQ(fight["winner"], b);
    EXPECT_EQ(rankOf(b), 1);
    EXPECT_EQ(rankOf(a), 2);
    auto top = first.call("user/getTopRank")["users"];
    // The list is ordered by rank, so the new first player must also stand at its head.
    EXPECT_EQ(top[0]["user_id"], b);

    // The beaten player is protected: -4 with the end of the protection.
    json refused = third.call("fight/doFight", {{"user_id", a}});
    EXPECT_EQ(refused["s"], server::code::targetProtected);
    // The clock has not moved since the fight that beat this player, so the end of the protection
    // can be worked out from now.
    EXPECT_EQ(refused["safeCd"], srv.now() + rules.safeCd);
    srv.advance(rules.safeCd);

    // Rank 1 beats rank 3: no swap.
    srv.advance(rules.cd);
    // Both waits above are needed: the winner's cool-down and any protection have to be over
    // before the next challenge.
    json again = second.call("fight/doFight", {{"user_id", c}});
    ASSERT_EQ(again["winner"], b);
    EXPECT_EQ(rankOf(b), 1);
    EXPECT_EQ(rankOf(c), 3);

    // A challenger who loses to a lower-ranked target drops below it.
    srv.advance(rules.safeCd + rules.cd);
    // The order is now b, a, c. The third player was beaten in the last fight, so the protection
    // had to run out first. After losing, the challenger takes rank 3 and the target rank 2.
    makeWeak(a);
    makeStrong(c);
    json lost = first.call("fight/doFight", {{"user_id", c}});
    ASSERT_EQ(lost["winner"], c);
    EXPECT_EQ(rankOf(c), 2);
    EXPECT_EQ(rankOf(a), 3);

    // Self and a target elsewhere.
    srv.advance(rules.cd);
    EXPECT_EQ(first.call("fight/doFight", {{"user_id", a}})["s"], server::code::selfChallenge);
    // Moving one coordinate puts the target on site 1,0 while the challenger stays on 0,0. An id
    // that does not exist gets the same answer as a player who left.
    srv.setUser(c, "site_x", 1);
    EXPECT_EQ(first.call("fight/doFight", {{"user_id", c}})["s"], server::code::targetLeft);
    EXPECT_EQ(first.call("fight/doFight", {{"user_id", "999999"}})["s"], server::code::targetLeft);
}

TEST_P(ApiTest, LevelUpAndPointsFollowTheTables) {
    const server::Rules& rules = srv.server().game().rules();
    Client c(srv.port());
    json login = c.signUp("fay", srv.prefix());
    std::string me = idOf(login);
    json u0 = login["user"];
    int need = srv.server().game().tables().expToLeave(1);
    ASSERT_GT(need, 0);
    // A new player has no experience yet, so the first level cannot be left.
    EXPECT_EQ(c.call("user/levelUp")["s"], server::code::cannotLevelUp);

    srv.setUser(me, "exp", need + 30);
    ASSERT_EQ(c.call("user/levelUp")["s"], 1);
    json u1 = c.call("user/login", {{"name", "fay"}, {"password", kPassword}})["user"];
    // The level takes only what it needs: need + 30 leaves 30 to carry over.
    EXPECT_EQ(u1["exp"], 30);
    EXPECT_EQ(u1["level"], 2);
    for (const char* k : {"ad", "ap", "def", "dex"})
        EXPECT_EQ(u1[k], u0[k].get<int>() + 1) << k;
    EXPECT_EQ(u1["hp"], u0["hp"].get<int>() + 10);
    EXPECT_EQ(u1["point"], u0["point"].get<int>() + rules.levelUpPoint);

    // 2 points on def and 1 on dex: def +2, dex +1, hp +23.
    srv.setUser(me, "point", 5);
    // usedPoint has to equal the sum of the four shares, here 0+0+2+1 = 3. Of the 5 points 2
    // remain.
    ASSERT_EQ(c.call("user/addPoint",
                     {{"usedPoint", 3}, {"ad", 0}, {"ap", 0}, {"def", 2}, {"dex", 1}})["s"],
              1);
    json u2 = c.call("user/login", {{"name", "fay"}, {"password", kPassword}})["user"];
    EXPECT_EQ(u2["point"], 2);
    EXPECT_EQ(u2["def"], u1["def"].get<int>() + 2);
    EXPECT_EQ(u2["dex"], u1["dex"].get<int>() + 1);
    EXPECT_EQ(u2["hp"], u1["hp"].get<int>() + 23);
    // The shares add up to 3, so the request is well formed and fails only because 2 points are
    // left.
    EXPECT_EQ(c.call("user/addPoint",
                     {{"usedPoint", 3}, {"ad", 3}, {"ap", 0}, {"def", 0}, {"dex", 0}})["s"],
              server::code::notEnoughPoints);

    // No row for the level: the cap.
    srv.setUser(me, "level", srv.server().game().tables().levelCap());
    // Plenty of experience, so that the cap alone can be the reason for the refusal.
    srv.setUser(me, "exp", 1'000'000);
    EXPECT_EQ(c.call("user/levelUp")["s"], server::code::cannotLevelUp);
}

TEST_P(ApiTest, SiteChangesAndMapCreation) {
    const server::Rules& rules = srv.server().game().rules();
    Client c(srv.port());
    std::string me = idOf(c.signUp("gus", srv.prefix()));
    const std::string img = srv.prefix() + "maps/new.jpg";

    EXPECT_EQ(c.call("user/moveSite", {{"site", "2,0"}})["s"], server::code::badSite); // not next
    EXPECT_EQ(c.call("user/moveSite", {{"site", "0,0"}})["s"], server::code::badSite); // here
    json moved = c.call("user/moveSite", {{"site", "1,0"}});
    ASSERT_EQ(moved["s"], 1) << moved.dump();
    // The reply wraps the content of the new site in "map", and that content has its own "map"
    // record, hence the doubled key in the next check.
    expectSiteContent(moved["map"]);
    EXPECT_EQ(moved["map"]["map"]["site"], "1,0");
    EXPECT_TRUE(listHas(moved["map"], me));
    EXPECT_EQ(c.call("map/get")["map"]["site"], "1,0");
    // Moving starts the same kind of wait as a fight, so going straight back is refused although
    // the site is a neighbour.
    EXPECT_EQ(c.call("user/moveSite", {{"site", "0,0"}})["s"], server::code::coolingDown);
    srv.advance(rules.cd);

    // Tries to create a map with fixed texts, so the attempts below differ only in the site and in
    // the gold the player has at the time.
    auto create = [&](const std::string& site) {
        return c.call(
            "map/add",
            {{"name", "新地图"}, {"site", site}, {"info", "desc"}, {"img", img}, {"bgm", "2"}});
    };
    EXPECT_EQ(create("0,0")["s"], server::code::siteTaken);
    // The player stands on 1,0, and 3,0 is two steps away: a map can be made only next to the
    // current site.
    EXPECT_EQ(create("3,0")["s"], server::code::badSite);
    EXPECT_EQ(c.call("user/moveSite", {{"site", "1,-1"}})["s"], server::code::badSite); // free site
    // One coin short must fail; then cost + 3 must leave exactly 3, which the login below
    // confirms.
    srv.setUser(me, "gold", rules.mapCreateCost - 1);
    EXPECT_EQ(create("1,-1")["s"], server::code::notEnoughGold);
    srv.setUser(me, "gold", rules.mapCreateCost + 3);
    json made = create("1,-1");
    ASSERT_EQ(made["s"], 1) << made.dump();
    // The 3 coins left would not pay for a second map either, so this answer shows that the site
    // is checked before the gold.
    EXPECT_EQ(create("1,-1")["s"], server::code::siteTaken);
    json login = c.call("user/login", {{"name", "gus"}, {"password", kPassword}});
    EXPECT_EQ(login["user"]["mapPoint"], 3);
    // Creating a map does not move its maker.
    EXPECT_EQ(login["user"]["site"], "1,0");
    bool listed = false;
    for (const json& m : login["maps"])
        listed |= m["site"] == "1,-1" && m["name"] == "新地图";
    EXPECT_TRUE(listed);

    // The new map can be entered and has monsters whose level comes from its distance.
    json there = c.call("user/moveSite", {{"site", "1,-1"}});
    // No time has passed since the map was made, so creating one starts no cool-down that would
    // block the move.
    ASSERT_EQ(there["s"], 1);
    EXPECT_EQ(there["map"]["map"]["img"], img);
    EXPECT_EQ(there["map"]["map"]["bgm"], "2");
    auto ms = monstersIn(there["map"]);
    ASSERT_EQ(static_cast<int>(ms.size()), rules.monstersPerMap);
    // The i-th monster in the list must have the level worked out for index i, so this relies on
    // the list keeping the order of the indices.
    for (size_t i = 0; i < ms.size(); ++i)
        EXPECT_EQ(ms[i]["level"], server::monsterLevel(1, -1, static_cast<int>(i), 30));
}

TEST_P(ApiTest, TwoPlayersFightingOneMonsterAtOnce) {
    const server::Rules& rules = srv.server().game().rules();
    Client a(srv.port()), b(srv.port());
    std::string ia = idOf(a.signUp("hal", srv.prefix()));
    std::string ib = idOf(b.signUp("ivy", srv.prefix()));
    makeStrong(ia);
    makeStrong(ib);
    for (int round = 0; round < 3; ++round) {
        // Read anew in each round, after the waits at the end of the last one have brought the
        // monster back.
        json target = monstersIn(a.call("map/get"))[0];
        json ra, rb;
        // Each thread uses its own client and writes its own reply, and both replies are read only
        // after the joins, so the test needs no lock.
        std::thread ta([&] { ra = a.call("fight/doFight", {{"user_id", target["user_id"]}}); });
        std::thread tb([&] { rb = b.call("fight/doFight", {{"user_id", target["user_id"]}}); });
        ta.join();
        tb.join();
        std::vector<int> codes{ra["s"].get<int>(), rb["s"].get<int>()};
        // Either player may come first. Failure codes are not positive, so sorting puts
        // monsterBeaten before the 1 of the winner and one comparison covers both outcomes.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<int>{server::code::monsterBeaten, 1}))
            << ra.dump() << rb.dump();
        // Long enough for the monster to return and for the winner's cool-down to end, so both can
        // compete again.
        srv.advance(rules.respawnSeconds + rules.cd);
    }
    // Gold was paid exactly once per monster.
    int gold = a.call("user/login", {{"name", "hal"}, {"password", kPassword}})["user"]["mapPoint"]
                   .get<int>() +
               b.call("user/login", {{"name", "ivy"}, {"password", kPassword}})["user"]["mapPoint"]
                   .get<int>();
    // Only the sum is certain, since it is open who wins a round: two starting amounts plus three
    // payments. A double payment or a lost one would change it.
    EXPECT_EQ(gold, 2 * rules.startGold + 3 * rules.fightWinEarn);
}

TEST_P(ApiTest, TheWorldAndThePlayersSurviveARestart) {
    size_t maps = 0;
    {
        // This client lives only in the inner block, so it is gone before the server stops.
        Client c(srv.port());
        c.signUp("jo", srv.prefix());
        maps = c.call("map/refreshMap")["maps"].size();
    }
    srv.restart();
    // A new client without a cookie, made with the port read again after the restart.
    Client d(srv.port());
    json login = d.call("user/login", {{"name", "jo"}, {"password", kPassword}});
    ASSERT_EQ(login["s"], 1);
    EXPECT_EQ(login["maps"].size(), maps);
    // Still three monsters: the start on an existing world neither adds a second set nor loses the
    // first.
    EXPECT_EQ(monstersIn(d.call("map/get")).size(), 3u);
}

// Without this the TEST_P bodies would not run. The names from backendName become part of the test
// names, so they must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ApiTest, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(backendName(info.param)); });
