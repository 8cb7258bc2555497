#include "engine/text/TextLayout.h"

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

} // namespace
