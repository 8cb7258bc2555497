/*
 * Checks how rows of imported CSV tables are found by key, and how text and JSON values are
 * converted into the typed fields of a struct. importTable files a table through RM, after which
 * DM::get returns a row as JSON or fills a struct whose fields are listed in describe(). The
 * Mapper tests fill the same kind of struct without a table. The rule running through all of them
 * is that a value that cannot be converted leaves its field as it was, while the other fields are
 * still filled.
 */
#include "common/manager/data/DM.h"
#include "common/manager/resource/RM.h"
#include "engine/core/Log.h"
#include "engine/loader/Decode.h"
#include "mkit/data/Mapper.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

// Goes through RM rather than DM, so the routing by record type is covered as well. param is the
// number of key columns for a table with several: "2" makes rows reachable as "north,bear".
void importTable(const std::string& id, const std::string& file, const std::string& param = "") {
    auto r = std::make_shared<ResourceVo>();
    r->id = id;
    r->type = "csv";
    r->param = param;
    r->setData(engine::decodeText(fixtures::read(fixtures::dir() / file)));
    RM::getInstance()->add(r);
}

// The starting values differ from the data used below, so a field that was never assigned can be
// told from one that was set to 0 or to a text.
struct PointVo : mkit::Fields<PointVo> {
    int ad = -1;
    double hp = -1;
    std::string def = "unset";
    bool flag = false;
    int untouched = 7;
    unsigned gold = 5;
    // Fields are found by the names listed here. A member added to the struct but not to this list
    // would not be filled.
    static void describe(Table& t) {
        MKIT_FIELD(t, PointVo, ad);
        MKIT_FIELD(t, PointVo, hp);
        MKIT_FIELD(t, PointVo, def);
        MKIT_FIELD(t, PointVo, flag);
        MKIT_FIELD(t, PointVo, untouched);
        MKIT_FIELD(t, PointVo, gold);
    }
};

struct Strict : mkit::Fields<Strict> {
    int hp = 0;
    std::string type;
    static void describe(Table& t) {
        MKIT_FIELD(t, Strict, hp);
        MKIT_FIELD(t, Strict, type);
    }
};

} // namespace

TEST(DM, LookupsByKey) {
    importTable("pointInfo", "point.csv");
    importTable("levelInfo", "level.csv");
    fixtures::TraceCapture log;
    // Table values come back as the text of the cell, not as numbers; conversion happens when a
    // struct is filled.
    EXPECT_EQ(DM::get("pointInfo", "def")["hp"], "10");
    EXPECT_EQ(DM::get("pointInfo", "levelup")["ad"], "1");
    EXPECT_EQ(DM::get("pointInfo", "def")["type"], "def"); // the key column is kept
    // "type" is the heading of the key column, not a row. Heading and description lines must not
    // turn up as data.
    EXPECT_TRUE(DM::get("pointInfo", "type").is_null());
    EXPECT_TRUE(DM::get("pointInfo", "加点类型").is_null());
    EXPECT_TRUE(log.contains("静态数据[pointInfo]中不存在主键为[type]的数据"));
    // A numeric key finds the row whose key is the text "3".
    EXPECT_EQ(DM::get("levelInfo", 3)["exp"], "450");
    EXPECT_TRUE(DM::get("nowhere", "a").is_null());
    EXPECT_TRUE(log.contains("静态数据中不存在[nowhere]的数据池"));
}

TEST(DM, InjectionConvertsAndTracesWhatCannotBe) {
    importTable("pointInfo", "point.csv");
    PointVo p;
    // With a struct passed in, the cells are converted to the field types: "10" becomes 10.0 in
    // hp, while def, a string, keeps the text "1".
    DM::get("pointInfo", "def", &p);
    EXPECT_EQ(p.ad, 0);
    EXPECT_DOUBLE_EQ(p.hp, 10);
    EXPECT_EQ(p.def, "1");
    EXPECT_EQ(p.untouched, 7);
    fixtures::TraceCapture log;
    Strict s;
    DM::get("pointInfo", "dex", &s);
    EXPECT_EQ(s.hp, 3);
    EXPECT_EQ(s.type, "dex");
    // A text that is no number cannot go into an int field: traced, the others still filled.
    auto r = std::make_shared<ResourceVo>();
    r->id = "bad";
    r->type = "csv";
    r->setData(std::string("k,hp,type\rdesc,d,d\rx,lots,t\r"));
    RM::getInstance()->add(r);
    Strict t;
    DM::get("bad", "x", &t);
    // 0 is also the field's starting value, so it is the trace checked below that shows the
    // conversion was refused and not that "lots" was read as 0.
    EXPECT_EQ(t.hp, 0);
    EXPECT_EQ(t.type, "t");
    EXPECT_TRUE(log.contains("非法的静态数据直接映射！")) << log.text();
    EXPECT_TRUE(log.contains("]的[hp]属性,映射csv资源[bad]的[x]上的属性[hp]"));
}

TEST(DM, MultiKeyTables) {
    importTable("monsters", "multikey.csv", "2");
    fixtures::TraceCapture log;
    EXPECT_EQ(DM::get("monsters", "north,bear")["name"], "Brown");
    EXPECT_EQ(DM::get("monsters", "north,bear")["kind"], "bear");
    // The first key matches and the second does not. The result is then the group reached so far,
    // the rows under "south", not null, so a caller cannot detect a miss by is_null() here.
    auto partial = DM::get("monsters", "south,bear");
    EXPECT_TRUE(log.contains("静态数据[monsters]中不存在多重键为[south,bear]的数据"));
    EXPECT_TRUE(partial.contains("wolf"));
}

TEST(DM, ANonCsvResourceIsTracedAndIgnored) {
    fixtures::TraceCapture log;
    auto r = std::make_shared<ResourceVo>();
    r->id = "x";
    r->type = "xml";
    // Calls DM directly, because RM would choose a manager by the record's type and an "xml"
    // record would not get here.
    DM::getInstance()->importVo(r);
    EXPECT_TRUE(log.contains("x为非csv类型"));
    EXPECT_EQ(DM::POOL().count("x"), 0u);
}

TEST(Mapper, FillsByNameAndType) {
    PointVo p;
    // Covers one conversion each: text to int, a number to a real, a number to text ("12") and a
    // bool. A null leaves its field alone, and "other", which matches no field, is ignored.
    mkit::Mapper::fillVariables(p, {{"ad", "5"},
                                    {"hp", 2.5},
                                    {"def", 12},
                                    {"flag", true},
                                    {"untouched", nullptr},
                                    {"other", 1}});
    EXPECT_EQ(p.ad, 5);
    EXPECT_DOUBLE_EQ(p.hp, 2.5);
    EXPECT_EQ(p.def, "12");
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.untouched, 7);
    auto vars = mkit::Mapper::getVariablesMapObj(p);
    EXPECT_EQ(vars["ad"], "int");
    EXPECT_EQ(vars["def"], "String");

    // A number an int cannot hold is skipped like any member that cannot be converted.
    for (const nlohmann::json& big : {nlohmann::json(4.4e19), nlohmann::json(-1e300),
                                      nlohmann::json("3e10"), nlohmann::json(2147483648.0)}) {
        PointVo q;
        q.ad = 3;
        // hp comes along with the bad value to show that one refused field does not stop the rest.
        mkit::Mapper::fillVariables(q, {{"ad", big}, {"hp", 1}});
        EXPECT_EQ(q.ad, 3) << big.dump();
        EXPECT_DOUBLE_EQ(q.hp, 1) << big.dump();
    }
    PointVo edge;
    mkit::Mapper::fillVariables(edge, {{"ad", -2147483648.0}});
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied to it afterwards.
    EXPECT_EQ(edge.ad, -2147483647 - 1);

    PointVo target, source;
    source.ad = 0;
    source.hp = 4;
    target.ad = 9;
    // With false, a zero in the source counts as not set: ad keeps 9 while hp takes 4. The default
    // copies the zero too.
    mkit::Mapper::fillParaments(target, source, false);
    EXPECT_EQ(target.ad, 9); // 0 is not copied without fillNumberZero
    EXPECT_DOUBLE_EQ(target.hp, 4);
    mkit::Mapper::fillParaments(target, source);
    EXPECT_EQ(target.ad, 0);
}

TEST(Mapper, NumbersOutOfRangeOrNotFiniteAndTextsTooDeepTakeTheDefaultWithATrace) {
    struct Case {
        const char* what;
        nlohmann::json data;
        const char* field;
    } cases[] = {
        {"far above the range", {{"ad", 1e300}}, "ad"},
        {"far below it", {{"ad", -1e300}}, "ad"},
        {"just above an int", {{"ad", 2147483648.0}}, "ad"},
        {"just below an int", {{"ad", -2147483649.0}}, "ad"},
        {"a negative number into an unsigned field", {{"gold", -1}}, "gold"},
        {"just above an unsigned", {{"gold", 4294967296.0}}, "gold"},
        {"a text beyond any double", {{"ad", "1e999"}}, "ad"},
        {"an infinite text into a real", {{"hp", "-1e999"}}, "hp"},
        {"a text that is no number, into a real", {{"hp", "lots"}}, "hp"},
        {"lists nested too deep for a text", nullptr, "def"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Null data marks the one case whose value is built here, 100,000 lists inside each other.
        if (c.data.is_null()) { // moved in: a copy would recurse as deep as the lists go
            c.data = nlohmann::json::object();
            c.data["def"] =
                nlohmann::json::parse(std::string(100000, '[') + std::string(100000, ']'));
        }
        fixtures::TraceCapture log;
        PointVo p;
        mkit::Mapper::fillVariables(p, c.data);
        // All four fields are checked after each case, not just the one named, so a bad value must
        // not disturb its neighbours either.
        EXPECT_EQ(p.ad, -1);
        EXPECT_DOUBLE_EQ(p.hp, -1);
        EXPECT_EQ(p.def, "unset");
        EXPECT_EQ(p.gold, 5u);
        EXPECT_TRUE(log.contains(std::string("字段[") + c.field + "]赋值失败")) << log.text();
    }
    // The ends of the range still go in, and a fraction is cut off.
    PointVo p;
    // The fraction goes before the limit applies, so 2147483647.9 fits as 2147483647 while
    // 2147483648.0 was refused above. An object put into a text field becomes its JSON text.
    mkit::Mapper::fillVariables(p, {{"ad", 2147483647.9}, {"hp", "2.5e3"}, {"def", {{"a", {1}}}}});
    EXPECT_EQ(p.ad, 2147483647);
    EXPECT_DOUBLE_EQ(p.hp, 2500);
    EXPECT_EQ(p.def, R"({"a":[1]})");
    // At the lower end -2147483648.5 is cut to the smallest int, whereas -2147483649.0 was
    // refused.
    mkit::Mapper::fillVariables(p, {{"ad", -2147483648.5}, {"gold", 4294967295.0}});
    EXPECT_EQ(p.ad, -2147483647 - 1);
    EXPECT_EQ(p.gold, 4294967295u);
}
