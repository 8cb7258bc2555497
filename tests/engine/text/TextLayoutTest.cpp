#include "engine/text/TextLayout.h"
#include "engine/util/Utf8.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A layout of `content` with everything it reads held here.
struct Laid {
    StyledText content;
    TextFormat format = TextFormat::defaults();
    std::string composition;
    TextLayout layout;
    TextLayout::Source src;

    explicit Laid(const std::string& text, double width = 200) {
        content.append(text, format);
        src.content = &content;
        src.defaultFormat = &format;
        src.composition = &composition;
        src.width = width;
        layout.update(src);
    }
    void setText(const std::string& text) {
        content.clear();
        content.append(text, format);
        relayout();
    }
    void relayout() {
        layout.invalidate();
        layout.update(src);
    }
};

TEST(TextLayoutTest, KeepsTheLayoutsOfUnchangedParagraphsAndOnlyWhatTheWidthReaches) {
    Laid l("one\ntwo\nthree");
    EXPECT_EQ(l.layout.layoutCount(), 3u);
    EXPECT_EQ(l.layout.lineCount(), 3);
    EXPECT_FALSE(l.layout.usesWidth());

    // Laid out again from the same source: nothing new is made.
    l.relayout();
    EXPECT_EQ(l.layout.layoutCount(), 3u);
    // A changed middle paragraph is the only one made again; the others keep their place.
    l.setText("one\nTWO\nthree");
    EXPECT_EQ(l.layout.layoutCount(), 4u);
    EXPECT_EQ(l.layout.lineText(1), "TWO");
    EXPECT_LT(l.layout.line(0).y, l.layout.line(1).y);
    EXPECT_LT(l.layout.line(1).y, l.layout.line(2).y);
    // Unwrapped left-aligned text does not depend on the width.
    l.src.width = 50;
    l.relayout();
    EXPECT_EQ(l.layout.layoutCount(), 4u);

    // Wrapped text does: a new width makes every paragraph again.
    l.src.wordWrap = true;
    l.relayout();
    EXPECT_TRUE(l.layout.usesWidth());
    EXPECT_EQ(l.layout.layoutCount(), 7u);
    l.src.width = 60;
    l.relayout();
    EXPECT_EQ(l.layout.layoutCount(), 10u);
}

TEST(TextLayoutTest, MapsTextToWhatIsShownWithPasswordAndComposition) {
    // "é" is two bytes; a password shows one star for it.
    Laid l("aé\nb");
    l.src.password = true;
    l.relayout();
    EXPECT_EQ(l.layout.lineText(0), "aé"); // the text, not the stars
    EXPECT_EQ(l.layout.toDisplay(3), 2u);  // after "aé": two stars
    EXPECT_EQ(l.layout.toModel(2), 3u);
    EXPECT_EQ(l.layout.lineOfDisplayByte(l.layout.toDisplay(4)), 1);

    // A composition of two characters at the caret (after "a") pushes what follows it.
    l.src.password = false;
    l.src.caret = 1;
    l.composition = "日本";
    l.relayout();
    EXPECT_EQ(l.layout.toDisplay(1), 1u);
    EXPECT_EQ(l.layout.toDisplay(3), 3u + 6u);
    EXPECT_EQ(l.layout.toModel(4), 1u); // inside the composition: the caret
    EXPECT_EQ(l.layout.toModel(9), 3u);
    EXPECT_EQ(l.layout.lineText(0), "aé");
    // The caret moves through the composition.
    EXPECT_LT(l.layout.caretRect(0).x, l.layout.caretRect(2).x);
}

// Where the lines of a wrapped paragraph may end: each row's text is wrapped just after `upTo`
// (at the width of the text up to and with it), so that the greedy break falls right there.
TEST(TextLayoutTest, LinesBreakByTheUnicodeRulesAndLeaveNoIdeographAlone) {
    struct Case {
        const char* text;
        const char* upTo;
        const char* why;
    };
    const Case cases[] = {
        // The registration's message: "戏." alone on the last line before.
        {"云游四方 注册完毕！请使用用户名和密码登陆游戏.",
         "云游四方 注册完毕！请使用用户名和密码登陆游", "an ideograph alone on the last line"},
        {"我们今天去打怪吧。然后回家", "我们今天去打怪吧", "closing punctuation starts no line"},
        {"他说（我们走吧）好的", "他说（", "opening punctuation ends no line"},
        {"你好，世界和平", "你好", "a comma starts no line"},
    };
    const char* closing = "。，！？、）」』.,!?)";
    const char* opening = "（「『“(";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Laid prefix(c.upTo);
        Laid l(c.text, prefix.layout.textWidth() + 0.5);
        l.src.wordWrap = true;
        l.relayout();
        ASSERT_GT(l.layout.lineCount(), 1);
        std::string joined;
        for (int i = 0; i < l.layout.lineCount(); ++i) {
            std::string line = l.layout.lineText(i);
            joined += line;
            ASSERT_FALSE(line.empty());
            std::size_t first = utf8::nextBoundary(line, 0);
            std::size_t last = utf8::prevBoundary(line, line.size());
            EXPECT_EQ(std::string(closing).find(line.substr(0, first)), std::string::npos)
                << "line " << i << " starts with closing punctuation: " << line;
            EXPECT_EQ(std::string(opening).find(line.substr(last)), std::string::npos)
                << "line " << i << " ends with opening punctuation: " << line;
            EXPECT_LE(l.layout.line(i).width, prefix.layout.textWidth() + 0.5) << line;
        }
        EXPECT_EQ(joined, c.text);
        // The last line holds more than one ideograph.
        std::string tail = l.layout.lineText(l.layout.lineCount() - 1);
        int ideographs = 0;
        for (std::size_t i = 0; i < tail.size();) {
            char32_t ch = utf8::next(tail, i);
            ideographs += ch >= 0x4e00 && ch <= 0x9fff;
        }
        EXPECT_GE(ideographs, 2) << tail;
    }
}

} // namespace
