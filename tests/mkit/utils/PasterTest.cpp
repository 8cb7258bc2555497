/*
 * Checks the text helpers: times and dates put into a pattern, font markup, size texts turned into
 * byte counts, and strings turned into bytes and back. The calls are static and independent of
 * each other, except that the date format depends on the time zone of the process, which its test
 * sets itself.
 */
#include "mkit/utils/Paster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using mkit::Paster;

TEST(Paster, SecondFormat) {
    // 3725 is 1 hour (3600), 2 minutes (120) and 5 seconds. The last argument turns off the
    // leading zeros.
    EXPECT_EQ(Paster::secondFormat(3725), "01:02:05");
    EXPECT_EQ(Paster::secondFormat(3725, "hh:mm:ss", false), "1:2:5");
    // 25 hours become one day and one hour once the format asks for days.
    EXPECT_EQ(Paster::secondFormat(90061, "dd hh:mm:ss"), "1 01:01:01");
    // Without a day token the hours run past 24, so no time is lost: 90061 seconds are 25 hours, 1
    // minute and 1 second.
    EXPECT_EQ(Paster::secondFormat(90061), "25:01:01");
    // Only the first occurrence of a token is replaced; absent tokens are skipped.
    EXPECT_EQ(Paster::secondFormat(61, "mm:ss mm"), "01:01 mm");
    EXPECT_EQ(Paster::secondFormat(59, "ss秒"), "59秒");
    // The day count is not padded, unlike the other tokens.
    EXPECT_EQ(Paster::secondFormat(5, "dd"), "0");
}

TEST(Paster, TimestampFormatInLocalTime) {
    // In the POSIX form the sign is reversed: -8 means eight hours ahead of UTC. tzset makes the
    // change take effect.
    setenv("TZ", "CST-8", 1); // POSIX form: needs no time-zone database
    tzset();
    // 2024-03-05 09:07:03 in UTC+8.
    double ms = 1709600823000.0;
    // Month and day are never padded here, and yy stands for the full year; the flag affects only
    // the time of day.
    EXPECT_EQ(Paster::timestampFormat(ms), "2024-3-5 09:07:03");
    EXPECT_EQ(Paster::timestampFormat(ms, "yy-MM-dd hh:mm:ss", false), "2024-3-5 9:7:3");
    EXPECT_EQ(Paster::timestampFormat(ms, "hh:mm"), "09:07");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(Paster::timestampFormat(ms), "2024-3-5 01:07:03");
}

TEST(Paster, FontSnippets) {
    EXPECT_EQ(Paster::font("hi", "#ff0000"), "<font color='#ff0000'>hi</font>");
    // A size leaves a space before the closing bracket, while a colour alone does not.
    EXPECT_EQ(Paster::font("hi", std::nullopt, 14), "<font size='14' >hi</font>");
    EXPECT_EQ(Paster::font("hi", "#00ff00", 14), "<font color='#00ff00' size='14' >hi</font>");
    EXPECT_EQ(Paster::font("hi", std::nullopt, std::nullopt, true), "<b>hi</b>");
    EXPECT_EQ(Paster::font("hi", "#0000ff", std::nullopt, true),
              "<b><font color='#0000ff'>hi</font></b>");
    EXPECT_EQ(Paster::font("hi"), "hi");
}

TEST(Paster, SizeFormat) {
    struct Case {
        const char* text;
        std::int32_t bytes;
    } cases[] = {{"3000", 3000},     {"-1", -1}, {"2KB", 2048}, {"2kb", 2048},
                 {"1.5MB", 1572864}, {"4b", 4},  {"300b", 300}, {"", 0},
                 {"abc", 0},         {"1.9", 1}, {" 12 ", 12},  {"99999mb", 2147483647},
                 {"-0.5kb", -512}};
    // Units ignore case and fractions are cut towards zero: 1.5MB is 1.5 * 1048576 = 1572864, and
    // 1.9 gives 1. 99999mb would overflow 32 bits and stops at the largest value; text without a
    // number gives 0.
    for (auto& c : cases)
        EXPECT_EQ(Paster::sizeFormat(c.text), c.bytes) << c.text;
}

TEST(Paster, BytesRoundTripKeepsChinese) {
    std::string text = "登陆游戏！abc";
    auto bytes = Paster::string2Bytes(text);
    EXPECT_EQ(bytes.size(), text.size()); // no prefix, no byte-order mark
    // The first byte of the first character in UTF-8, which shows that nothing is put before the
    // text.
    EXPECT_EQ(bytes[0], 0xe7);
    EXPECT_EQ(Paster::bytes2String(bytes), text);
    // Broken sequences read as U+FFFD instead of failing.
    EXPECT_EQ(Paster::bytes2String({'a', 0xe7, 'b'}), "a\xef\xbf\xbd"
                                                      "b");
}
