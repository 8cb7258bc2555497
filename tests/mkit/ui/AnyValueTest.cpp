/*
 * Pins down when two UI values are equal and what text they give, using one table of pairs and one
 * of values. The held types must match before values are compared.
 */
#include "mkit/ui/AnyValue.h"

#include <gtest/gtest.h>

#include <memory>

using mkit::AnyValue;

namespace {
// Has no operator==, which the identity cases below depend on.
struct Record {
    int level = 3;
};
} // namespace

TEST(AnyValue, EqualityAndText) {
    auto record = std::make_shared<Record>();
    AnyValue opaque = Record{}; // a type without ==: equal to its own copies only
    // A copy stays equal to its source, while a fresh Record with the same level does not.
    AnyValue copy = opaque;
    struct Case {
        AnyValue a, b;
        bool equal;
    } cases[] = {
        {3, 3, true},
        {3, 3.0, false}, // another type
        {"abc", std::string("abc"), true},
        {nlohmann::json{{"s", 1}}, nlohmann::json{{"s", 1}}, true},
        {record, record, true},
        {record, std::make_shared<Record>(), false}, // records by identity
        {opaque, copy, true},
        {opaque, Record{}, false},
        {AnyValue(), AnyValue(), true},
        {AnyValue(), 0, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toText() << " vs " << c.b.toText();

    // A JSON string gives its bare text without quotes; other JSON values give their compact form.
    struct Text {
        AnyValue v;
        const char* text;
    } texts[] = {{AnyValue(), "null"},
                 {12.5, "12.5"},
                 {7, "7"},
                 {true, "true"},
                 {"文字", "文字"},
                 {nlohmann::json("t"), "t"},
                 {nlohmann::json(4), "4"},
                 {nlohmann::json{1, 2}, "[1,2]"},
                 {record, "[object]"}};
    for (auto& t : texts)
        EXPECT_EQ(t.v.toText(), t.text);
    EXPECT_EQ(AnyValue(record).as<std::shared_ptr<Record>>()->get()->level, 3);
    // Reading converts nothing: an int asked for as a double gives null.
    EXPECT_EQ(AnyValue(3).as<double>(), nullptr);
}
