/*
 * Checks how decodeReply turns a server's reply text into a JSON object, a text for the trace and
 * a flag for replies nested too deeply. A table of replies covers the decoding rules, a short test
 * compares the traced text, and the last test probes the nesting limit with replies that are built
 * to a given depth, plain or percent-encoded. The calls share no state, so a new case is just
 * another row.
 */
#include "mynet/controller/ReplyDecoder.h"

#include <gtest/gtest.h>

using mynet::decodeReply;
using nlohmann::json;

TEST(ReplyDecoder, DecodesRepliesToObjects) {
    struct Case {
        const char* what;
        std::string reply;
        json expected;
    };
    // A reply that parses to something other than an object is expected as text under the member
    // `s`: `5` gives the text "5", not the number, and an empty reply gives an empty text.
    const Case cases[] = {
        // As the server's replies have always been read.
        {"plain object", R"({"s":1})", {{"s", 1}}},
        {"JSON escapes of Chinese", R"({"name":"\u5c0f\u660e"})", {{"name", "小明"}}},
        {"percent code unit", R"({"name":"%u5c0f%u660e"})", {{"name", "小明"}}},
        {"percent byte", R"({"t":"100%41"})", {{"t", "100A"}}},
        {"percent byte above 127 is that character", R"({"t":"%E4"})", {{"t", "ä"}}},
        {"stray percent and plus stay", R"({"t":"50% a+b %zz %u12"})", {{"t", "50% a+b %zz %u12"}}},
        {"surrogate pair", R"({"e":"%uD83D%uDE00"})", {{"e", "😀"}}},
        {"keys are decoded too", R"({"%u540d":1})", {{"名", 1}}},
        {"plain words", "server is down", {{"s", "server is down"}}},
        {"plain words with escapes", "x %u4e2d%21", {{"s", "x 中!"}}},
        {"whole text percent-encoded", "%7B%22s%22%3A1%7D", {{"s", 1}}},
        {"nested",
         R"({"s":1,"user":{"name":"\u738b","n":[1,"%41"]}})",
         {{"s", 1}, {"user", {{"name", "王"}, {"n", {1, "A"}}}}}},
        // Replies that turning every backslash-u into a percent escape before parsing would break.
        {"escaped backslash before u", R"({"path":"C:\\users\\u1"})", {{"path", "C:\\users\\u1"}}},
        {"quote as JSON escape", R"({"q":"say \u0022hi\u0022"})", {{"q", "say \"hi\""}}},
        {"backslash as JSON escape", R"({"b":"a\u005cb"})", {{"b", "a\\b"}}},
        {"quote as percent escape", R"({"q":"%22x%22"})", {{"q", "\"x\""}}},
        // JSON that is no object, and bytes that are no UTF-8.
        {"null", "null", {{"s", "null"}}},
        {"number", "5", {{"s", "5"}}},
        {"list", "[1,2]", {{"s", "[1,2]"}}},
        {"invalid UTF-8", "bad \xff byte", {{"s", "bad \xEF\xBF\xBD byte"}}},
        {"empty", "", {{"s", ""}}},
    };
    for (const Case& c : cases) {
        auto d = decodeReply(c.reply);
        // The message, dump included, is built only when the comparison fails.
        EXPECT_EQ(d.value, c.expected) << c.what << ": " << d.value.dump();
    }
}

// The text is the reply after its escapes are decoded but before any wrapping: plain words come
// back without the member `s` that the value puts around them.
TEST(ReplyDecoder, TheTracedTextIsTheDecodedText) {
    EXPECT_EQ(decodeReply("x %u4e2d").text, "x 中");
    EXPECT_EQ(decodeReply(R"({"a":"%41"})").text, R"({"a":"A"})");
}

namespace {
// `depth` lists inside each other, as the member `d` of an object: {"s":1,"d":[[...]]}.
std::string nested(std::size_t depth, const std::string& open = "[",
                   const std::string& close = "]") {
    // The raw string ends after `"d":`, so a depth of 2 gives {"s":1,"d":[[]]}.
    std::string text = R"({"s":1,"d":)";
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text + "}";
}
} // namespace

TEST(ReplyDecoder, AReplyNestedDeeperThanTheLimitIsRefusedAndNothingRecursesThroughIt) {
    // The object itself is the first level.
    struct Case {
        const char* what;
        std::string reply;
        bool refused;
    };
    // With the outer object counted, 63 lists make 64 levels and pass, while 64 lists make 65 and
    // are refused.
    const Case cases[] = {
        {"at the limit", nested(63), false},
        {"one past the limit", nested(64), true},
        {"far past it (a recursive writer overflows the stack)", nested(80000), true},
        {"objects count as lists do", nested(64, R"({"a":)", "}"), true},
        {"brackets inside texts are text", R"({"s":1,"t":")" + std::string(100000, '[') + "\"}",
         false},
    };
    for (const Case& c : cases) {
        auto d = decodeReply(c.reply);
        EXPECT_EQ(d.tooDeep, c.refused) << c.what;
        // Even a refused reply gives an object, so a reader can look up members without checking
        // the type first.
        EXPECT_TRUE(d.value.is_object()) << c.what;
        if (c.refused)
            EXPECT_TRUE(d.value.empty()) << c.what; // nothing of it reaches a model
        else
            EXPECT_EQ(d.value["s"], 1) << c.what;
    }
    // A whole reply percent-encoded: its brackets count once decoded.
    auto encoded = [](int depth) {
        // Decodes to {"s":1,"d": and so gives the same shape as nested() with lists. A depth check
        // on the raw text would find no bracket here.
        std::string text = "%7B%22s%22%3A1%2C%22d%22%3A";
        for (int i = 0; i < depth; ++i)
            text += "%5B";
        for (int i = 0; i < depth; ++i)
            text += "%5D";
        return text + "%7D";
    };
    EXPECT_FALSE(decodeReply(encoded(63)).tooDeep);
    EXPECT_EQ(decodeReply(encoded(63)).value["s"], 1);
    EXPECT_TRUE(decodeReply(encoded(64)).tooDeep);
}
