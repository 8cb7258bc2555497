/*
 * Checks the path from markup to styled text and back, and the character filter for typed input.
 * Parsed text is flattened by a helper into one line that lists each run with its differences from
 * the base format, so a whole result compares as a string. The later tests repeat the parse with a
 * narrowed feature set and with oversized or invalid input.
 */
#include "engine/text/HtmlText.h"
#include "engine/text/Restrict.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace engine;

namespace {
// One run as "text|attributes", the attributes that differ from the base in a fixed order.
std::string describe(const StyledText& st, const TextFormat& base) {
    std::string out;
    for (const FormatSpan& sp : st.spans()) {
        const TextFormat& f = sp.format;
        std::string a;
        if (f.bold != base.bold)
            a += " b";
        if (f.italic != base.italic)
            a += " i";
        if (f.underline != base.underline)
            a += " u";
        // The format's fields are optional. The dereferences here and below rely on a run having a
        // value wherever it differs from the base.
        if (f.color != base.color) {
            // Room enough for any 32-bit value: three characters of prefix, at most eight digits
            // and the closing zero make 12.
            char buf[16];
            std::snprintf(buf, sizeof buf, " c=%06x", unsigned(*f.color));
            a += buf;
        }
        // The cast drops a fraction, so 16.5 would show as 16.
        if (f.size != base.size)
            a += " s=" + std::to_string(int(*f.size));
        if (f.font != base.font)
            a += " f=" + *f.font;
        if (f.align != base.align)
            a += std::string(" a=") + alignName(*f.align);
        if (!out.empty())
            out += " / ";
        // Span offsets count bytes of the text. Each attribute was added with a space before it,
        // and substr(1) drops the first one, turning " b c=ff0000" into "b c=ff0000". The empty
        // case is kept apart because substr(1) on an empty string throws.
        out += st.text().substr(sp.begin, sp.end - sp.begin) + "|" + (a.empty() ? "" : a.substr(1));
    }
    return out;
}
} // namespace

// A signed size adds to the enclosing one: +2 inside 14 gives 16. Closing an outer tag also ends
// the tags opened inside it, so y after "<b><i>x</b>" is plain. &#55296; is 0xD800, half of a
// surrogate pair and no character, so it stays as written, like &#0;. A colour or size that cannot
// be read leaves the base value.
TEST(HtmlText, MarkupBecomesRunsWithTheirAttributes) {
    TextFormat base = TextFormat::defaults();
    struct Case {
        const char* html;
        const char* runs;
    } cases[] = {
        {"plain", "plain|"},
        {"<b>bold</b> x", "bold|b /  x|"},
        {"<font color='#ff0000' size=\"20\" face='Serif'>r</font>", "r|c=ff0000 s=20 f=Serif"},
        {"<FONT COLOR=#0f0>g</FONT>", "g|c=00ff00"},
        {"<font color='0x0000ff'>x</font>", "x|c=0000ff"},
        {"<i><u>iu</u></i>", "iu|i u"},
        {"<font size='14'>a<font size='+2'>b</font></font>", "a|s=14 / b|s=16"},
        {"a<br>b<br/>c<BR />d", "a\nb\nc\nd|"},
        {"<p align='center'>c</p><p align=\"right\">r</p>", "c\n|a=center / r|a=right"},
        {"x<p align='center'>c</p>", "x\n| / c|a=center"},
        {"&lt;&gt;&amp;&quot;&apos;&#20320;&#x597D;", "<>&\"'你好|"},
        // Unknown tags have no effect, their text stays, nothing they name is fetched.
        {"<a href='http://x'>link</a><img src='http://x/y.png'>!", "link!|"},
        {"<script>alert(1)</script>", "alert(1)|"},
        {"<!-- note -->seen", "seen|"},
        // Malformed markup stays readable.
        {"a < b > c", "a < b > c|"},
        {"x<", "x<|"},
        {"<b>unclosed", "unclosed|b"},
        {"</b>stray</font>", "stray|"},
        {"<b><i>x</b>y", "x|b i / y|"},
        {"&bogus; &#xZZ; &#0; &#55296; & &", "&bogus; &#xZZ; &#0; &#55296; & &|"},
        {"<font color='red>x", "<font color='red>x|"},
        {"<font color='red'>x</font>", "x|"},
        {"<font size='huge'>x</font>", "x|"},
        {"a\r\nb\rc", "a\nb\nc|"},
        {"<b>a<<b>c</b>d", "a<cd|b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseHtml(c.html, base), base), c.runs) << c.html;
}

TEST(HtmlText, ReadingBackGivesMarkupOfTheSameSubset) {
    TextFormat base = TextFormat::defaults();
    const char* samples[] = {
        "plain &amp; simple",
        "<b>bold</b> and <font color='#123456' size='18'>colour</font>",
        "<p align='center'>one</p><p align='right'><i>two</i></p>three",
        "a<br/><br/>b<br/>",
        "<p align='center'></p><p align='center'>x</p><p align='right'></p>",
        "<font face=\"A 'quoted' face\">q</font>",
        "1 &lt; 2 &gt; 0",
    };
    // The written markup may be spelled differently from the sample, so the comparison is between
    // parsed texts and runs. Writing the second parse must then reproduce the markup exactly,
    // which shows that the form is stable.
    for (const char* s : samples) {
        StyledText first = parseHtml(s, base);
        std::string html = toHtml(first, base);
        StyledText again = parseHtml(html, base);
        EXPECT_EQ(again.text(), first.text()) << s << " -> " << html;
        EXPECT_EQ(describe(again, base), describe(first, base)) << s << " -> " << html;
        EXPECT_EQ(toHtml(again, base), html);
    }
    EXPECT_EQ(toHtml(parseHtml("<b>x</b><font color='#ff0000'>y</font>", base), base),
              "<b>x</b><font color='#ff0000'>y</font>");
}

TEST(HtmlText, ANarrowedFeatureSetTreatsOtherTagsAsUnknown) {
    TextFormat base = TextFormat::defaults();
    // Size, face, italics and paragraphs are left out. The font tag still sets its colour but not
    // its size or face, and the line end in the result comes from the break, not from the
    // paragraph.
    std::uint32_t chat = HTML_COLOR | HTML_BOLD | HTML_BREAK;
    StyledText st = parseHtml("<font color='#ff0000' size='40' face='X'><b>n</b><i>i</i></font>"
                              "<br/><p align='center'>p</p>",
                              base, chat);
    EXPECT_EQ(describe(st, base), "n|b c=ff0000 / i|c=ff0000 / \np|");
}

TEST(HtmlText, HostileInputStaysLinearAndValid) {
    TextFormat base = TextFormat::defaults();
    // None of these opens a tag, so the whole input must come back as text.
    std::string many(20000, '<');
    EXPECT_EQ(parseHtml(many, base).text(), many);
    std::string deep;
    // Each level asks for one size more, so 5000 levels would go far past the maximum checked
    // below.
    for (int i = 0; i < 5000; ++i)
        deep += "<b><font size='+1'>";
    deep += "x";
    StyledText st = parseHtml(deep, base);
    EXPECT_EQ(st.text(), "x");
    EXPECT_EQ(*st.spans()[0].format.size, 256); // sizes stop at a sane maximum
    // Each invalid byte becomes one replacement character, U+FFFD, which is three bytes in UTF-8.
    // The literals are split before b because b is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(parseHtml("a\xff\xfe"
                        "b",
                        base)
                  .text(),
              "a\xef\xbf\xbd\xef\xbf\xbd"
              "b");
}

// A caret switches from allowing to excluding: "A-Z^Q" keeps capitals except Q, and a leading
// caret starts from all characters. A backslash, doubled in these literals, makes the next
// character literal, and a leading hyphen stands for itself. The empty pattern keeps nothing.
TEST(Restrict, PatternsOfCharactersRangesAndNegation) {
    struct Case {
        const char* pattern;
        const char* input;
        const char* kept;
    } cases[] = {
        {"0-9", "a1b2c3", "123"},    {"^0-9", "a1b2c3", "abc"}, {"A-Z^Q", "AQZqa", "AZ"},
        {"a-z\\-", "a-b_", "a-b"},   {"\\^", "a^b", "^"},       {"-a", "-ab", "-a"},
        {"一-龥", "中a文b", "中文"}, {"^\\\\", "a\\b", "ab"},   {"", "abc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharRestriction(c.pattern).filter(c.input), c.kept) << c.pattern;
}
