/*
 * Checks a CSV reader and writer in which a carriage return ends a record and a line feed is
 * ordinary content. Decoding fills the header once and then the records, and the record operations
 * and encode work on that same stored data. Since the header outlives a decode, the order of calls
 * on one object matters.
 */
#include "mkit/utils/csv/Csv.h"
#include "engine/loader/Decode.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

using mkit::Csv;
using Records = std::vector<Csv::Record>;

TEST(Csv, DecodesTheShippedPointTableWithCrLf) {
    Csv csv;
    const auto& arr =
        csv.csvDecode(engine::decodeText(fixtures::read(fixtures::dir() / "point.csv")));
    EXPECT_EQ(csv.header(), (Csv::Record{"type", "ad", "ap", "def", "dex", "hp"}));
    // The header line is not counted among the six records.
    ASSERT_EQ(arr.size(), 6u);
    EXPECT_EQ(arr.front()[0], "加点类型");
    EXPECT_EQ(arr.back(), (Csv::Record{"levelup", "1", "1", "1", "1", "10"}));
}

TEST(Csv, DecodingRules) {
    struct Case {
        const char* name;
        std::string text;
        Csv::Record header;
        Records records;
    };
    // In the first case no carriage return ends the line, so all the text becomes the header: the
    // inner line feed stays in the second field and the last one is trimmed away.
    std::vector<Case> cases = {
        {"line feeds only make one record", "a,b\nc,d\n", {"a", "b\nc", "d"}, {}},
        {"quoted field keeps its comma", "h\r\"a,b\"\r", {"h"}, {{"a,b"}}},
        {"doubled quotes become one", "h\r\"say \"\"hi\"\"\"\r", {"h"}, {{"say \"hi\""}}},
        {"separator-only lines are dropped", "h,i\r , ,\r\r1,2\r", {"h", "i"}, {{"1", "2"}}},
        {"fields are trimmed", "h,i\r  x\t, y \r", {"h", "i"}, {{"x", "y"}}},
        {"a quoted field spans records and loses the CR", "h\r\"a\r\nb\"\r", {"h"}, {{"a\nb"}}},
        {"spaces after the closing quote keep the quotes",
         "h,i\r\"a,b\"  ,c\r",
         {"h", "i"},
         {{"\"a,b\"  ", "c"}}},
    };
    // Each case needs a new object, because the header of an earlier decode would stay.
    for (auto& c : cases) {
        Csv csv;
        auto got = csv.csvDecode(c.text);
        EXPECT_EQ(csv.header(), c.header) << c.name;
        EXPECT_EQ(got, c.records) << c.name;
    }
}

TEST(Csv, HeaderRulesAndASecondDecode) {
    Csv csv;
    csv.csvDecode("a,b\r1,2\r");
    // The first line of the second text is still taken off as a header, although its names are not
    // kept.
    auto again = csv.csvDecode("x,y\r3,4\r");
    EXPECT_EQ(csv.header(), (Csv::Record{"a", "b"})); // the first header stays
    EXPECT_EQ(again, (Records{{"3", "4"}}));

    Csv noHeader;
    // Set before decoding, so that the first line is read as a record and the header comes from
    // setHeader.
    noHeader.embededHeader = false;
    noHeader.setHeader({"n", "m"});
    EXPECT_EQ(noHeader.csvDecode("1,2\r"), (Records{{"1", "2"}}));
    EXPECT_EQ(noHeader.header(), (Csv::Record{"n", "m"}));
    noHeader.setHeader({"ignored"}); // the header has values now
    EXPECT_EQ(noHeader.header(), (Csv::Record{"n", "m"}));
}

TEST(Csv, RecordOperations) {
    Csv csv;
    csv.csvDecode("name,hp\r");
    csv.addRecordSet({"a", "9"});
    csv.addRecordSet({"b", "10"});
    // The index inserts at that place instead of appending, giving c, a, b.
    csv.addRecordSet({"c", "2"}, 0);
    EXPECT_EQ(csv.getRecordSet(0)->at(0), "c");
    EXPECT_EQ(csv.search(std::vector<std::string>{"a", "9"}).size(), 1u);
    EXPECT_EQ(csv.search(std::vector<std::string>{"a", "9"}, false).size(), 2u);
    csv.sort(std::string("hp"), "DESC"); // texts: "9" > "2" > "10"
    EXPECT_EQ(csv.getRecordSet(0)->at(0), "a");
    EXPECT_EQ(csv.getRecordSet(2)->at(0), "b");
    // A negative index counts from the end, so this removes b, the last record after the sort. An
    // index past the end is refused and changes nothing.
    EXPECT_TRUE(csv.deleteRecordSet(-1));
    EXPECT_FALSE(csv.deleteRecordSet(5));
    EXPECT_EQ(csv.data.size(), 2u);
    // The header is written first, and each line, the last included, ends with a carriage return.
    EXPECT_EQ(csv.encode(), "name,hp\ra,9\rc,2\r");
}
