#include "engine/text/TextField.h"
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "tests/support/TextRing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::install(std::make_shared<Platform>());
        stage = make<Stage>(400, 300);
    }
    void TearDown() override { Platform::install(nullptr); }

    std::shared_ptr<TextField> input(double w = 200, double h = 40) {
        auto f = make<TextField>();
        f->setType(TextFieldType::Input);
        f->setSize(w, h);
        stage->addChild(f);
        stage->setFocus(f);
        return f;
    }
    void key(std::uint32_t code, bool shift = false, bool ctrl = false) {
        stage->injectKeyDown(code, 0, KeyModifiers{ctrl, shift, false});
    }
    // Text typed or committed by the input method, as the backend hands it to the stage.
    void type(const std::string& text) { stage->injectTextInput(text); }
    void compose(const std::string& text, int cursor) { stage->injectTextEditing(text, cursor, 0); }
    // The mouse at a point of the field's own space.
    void mouse(const std::shared_ptr<TextField>& f, const std::string& what, double lx, double ly,
               bool shift = false) {
        Point g = f->localToGlobal({lx, ly});
        if (shift)
            stage->injectKeyDown(16, 0, KeyModifiers{false, true, false});
        if (what == MouseEvent::MOUSE_DOWN)
            stage->injectMouseDown(g.x, g.y);
        else if (what == MouseEvent::MOUSE_UP)
            stage->injectMouseUp(g.x, g.y);
        else
            stage->injectMouseMove(g.x, g.y);
        if (shift)
            stage->injectKeyUp(16, 0, {});
    }

    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage;
};

const char* CHINESE_200 = "春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望明月低"
                          "头思故乡白日依山尽黄河入海流"
                          "欲穷千里目更上一层楼千山鸟飞绝万径人踪灭孤舟蓑笠翁独钓寒江雪红豆生南国春"
                          "来发几枝愿君多采撷此物最相思"
                          "松下问童子言师采药去只在此山中云深不知处空山不见人但闻人语响返景入深林复"
                          "照青苔上独坐幽篁里弹琴复长啸"
                          "深林人不知明月来相照移舟泊烟渚日暮客愁新野旷天低树江清月近人向晚意不适驱"
                          "车登古原夕阳无限好只是近黄昏"
                          "北国风光千里冰封万里雪飘望长城内外惟余莽莽";

} // namespace

TEST_F(TextFieldTest, AutoSizeFitsTheTextKeepingTheChosenEdge) {
    for (auto mode :
         {TextFieldAutoSize::Left, TextFieldAutoSize::Center, TextFieldAutoSize::Right}) {
        auto f = make<TextField>();
        f->setPosition(50, 10);
        f->setSize(300, 100);
        f->setAutoSize(mode);
        f->setText("abc");
        double w1 = f->fieldWidth();
        EXPECT_DOUBLE_EQ(w1, std::ceil(f->textWidth()) + 4);
        EXPECT_DOUBLE_EQ(f->fieldHeight(), std::ceil(f->textHeight()) + 4);
        EXPECT_LT(w1, 60);
        double l = f->x(), c = f->x() + w1 / 2, r = f->x() + w1;
        f->setText("abc abc abc abc");
        double w2 = f->fieldWidth();
        EXPECT_GT(w2, w1 * 3);
        double kept = mode == TextFieldAutoSize::Left     ? f->x() - l
                      : mode == TextFieldAutoSize::Center ? f->x() + w2 / 2 - c
                                                          : f->x() + w2 - r;
        EXPECT_NEAR(kept, 0, 0.5);
    }
    // With word wrap only the height follows the text.
    auto f = make<TextField>();
    f->setSize(80, 20);
    f->setWordWrap(true);
    f->setMultiline(true);
    f->setAutoSize(TextFieldAutoSize::Left);
    f->setText("many words that cannot fit on one line of eighty pixels");
    EXPECT_EQ(f->fieldWidth(), 80);
    EXPECT_GT(f->numLines(), 2);
    EXPECT_DOUBLE_EQ(f->fieldHeight(), std::ceil(f->textHeight()) + 4);
}

TEST_F(TextFieldTest, WordWrapAndChineseMeasures) {
    auto f = make<TextField>();
    f->setSize(200, 100);
    f->setText("中文");
    double two = f->textWidth();
    f->setText("中文中文");
    EXPECT_NEAR(f->textWidth(), 2 * two, 1.0); // ideographs are of one width
    EXPECT_GT(two, 12);                        // and not empty boxes of nothing

    // Mixed Latin and Chinese: one line, as tall as the tallest of its parts.
    f->setText("Hello世界");
    EXPECT_EQ(f->numLines(), 1);
    double mixed = f->textHeight();
    f->setText("世界");
    EXPECT_NEAR(mixed, f->textHeight(), 3);

    f->setWordWrap(true);
    f->setText(CHINESE_200);
    int lines = f->numLines();
    EXPECT_GT(lines, 5);
    EXPECT_LE(f->textWidth(), 196 + 0.5);
    std::string joined;
    for (int i = 0; i < lines; ++i)
        joined += f->getLineText(i);
    EXPECT_EQ(joined, CHINESE_200); // wrapped anywhere between ideographs, nothing lost
    f->setWidth(100);
    EXPECT_GT(f->numLines(), lines); // narrower: more lines
}

TEST_F(TextFieldTest, ScrollsToTheLastLineAndByTheWheel) {
    auto f = make<TextField>();
    f->setSize(200, 60);
    f->setMultiline(true);
    f->setWordWrap(true);
    std::string html;
    for (int i = 1; i <= 10; ++i)
        html += (i > 1 ? "<br/>" : "") + std::string("line ") + std::to_string(i);
    f->setHtmlText(html);
    EXPECT_EQ(f->numLines(), 10);
    EXPECT_GT(f->maxScrollV(), 1);
    EXPECT_LT(f->bottomScrollV(), 10);
    f->setScrollV(f->maxScrollV());
    EXPECT_EQ(f->bottomScrollV(), 10);
    EXPECT_EQ(f->getLineText(9), "line 10");

    // The user scrolls up with the wheel; the next line pushed shows at the bottom again.
    stage->addChild(f);
    stage->injectMouseWheel(5, 5, 3);
    EXPECT_EQ(f->scrollV(), f->maxScrollV() - 3);
    f->setHtmlText(html + "<br/>line 11");
    f->setScrollV(f->maxScrollV());
    EXPECT_EQ(f->bottomScrollV(), 11);

    f->setMouseWheelEnabled(false);
    int before = f->scrollV();
    stage->injectMouseWheel(5, 5, 3);
    EXPECT_EQ(f->scrollV(), before);
    f->setScrollV(1000);
    EXPECT_EQ(f->scrollV(), f->maxScrollV());
    f->setScrollV(-5);
    EXPECT_EQ(f->scrollV(), 1);
}

TEST_F(TextFieldTest, RestrictAndMaxCharsFilterAndCutWholeInputs) {
    struct Case {
        const char* restrict; // nullptr: none
        int maxChars;
        const char* before;
        const char* how; // "type", "paste" or "commit"
        const char* input;
        const char* after;
    } cases[] = {
        {"0-9", 4, "", "commit", "12ab345", "1234"},
        {"0-9", 4, "", "paste", "a1b2c3d4e5", "1234"},
        {"0-9", 0, "7", "type", "x", "7"},
        {nullptr, 3, "", "commit", "你好世界", "你好世"},
        {nullptr, 5, "abc", "paste", "一二三四", "abc一二"},
        {"^a-z", 0, "", "commit", "a中b文", "中文"},
        {nullptr, 0, "", "paste", "one\r\ntwo", "one two"}, // one-line field
        {nullptr, 2, "ab", "type", "c", "ab"},
    };
    for (const Case& c : cases) {
        auto f = input();
        if (c.restrict)
            f->setRestrict(std::string(c.restrict));
        f->setMaxChars(c.maxChars);
        f->setText(c.before);
        int changes = 0;
        f->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
        std::string how = c.how;
        if (how == "paste") {
            Platform::current().setClipboardText(c.input);
            key(86, false, true);
        } else if (how == "commit") {
            compose(c.input, 1);
            type(c.input);
        } else {
            type(c.input);
        }
        EXPECT_EQ(f->text(), c.after) << how << " " << c.input;
        EXPECT_EQ(changes, f->text() == c.before ? 0 : 1) << how << " " << c.input;
        EXPECT_EQ(f->caretIndex(), f->length());
        f->removeFromParent();
    }
    // Replacing a selection counts the room it frees.
    auto f = input();
    f->setMaxChars(4);
    f->setText("abcd");
    f->setSelection(1, 3);
    type("XYZ");
    EXPECT_EQ(f->text(), "aXYd");
    // The program's own text is not cut.
    f->setText("longer than four");
    EXPECT_EQ(f->length(), 16u);
}

TEST_F(TextFieldTest, CaretAndSelectionEditing) {
    auto f = input();
    type("hello world");
    EXPECT_EQ(f->caretIndex(), 11u);
    key(37);
    key(37);
    key(8); // Backspace
    EXPECT_EQ(f->text(), "hello wold");
    key(36, true); // shift-Home selects back to the start
    EXPECT_EQ(f->selectionBeginIndex(), 0u);
    EXPECT_EQ(f->selectionEndIndex(), 8u);
    EXPECT_EQ(f->selectedText(), "hello wo");
    key(46); // Delete takes the selection
    EXPECT_EQ(f->text(), "ld");
    key(35); // End
    type("!");
    EXPECT_EQ(f->text(), "ld!");
    key(36);
    key(39, true);
    key(39, true); // shift-Right twice
    EXPECT_EQ(f->selectedText(), "ld");
    key(67, false, true); // copy
    EXPECT_EQ(Platform::current().clipboardText(), "ld");
    key(88, false, true); // cut
    EXPECT_EQ(f->text(), "!");
    key(35);
    key(86, false, true); // paste
    EXPECT_EQ(f->text(), "!ld");
    key(65, false, true); // select all, then typing replaces it
    type("中文");
    EXPECT_EQ(f->text(), "中文");
    key(37);
    key(8);
    EXPECT_EQ(f->text(), "文"); // a whole character goes, not a byte
    key(13);                    // Enter in a one-line field does nothing
    EXPECT_EQ(f->text(), "文");

    // A multiline field takes Enter, and Up/Down move between its lines.
    auto m = input(200, 100);
    m->setMultiline(true);
    type("ab");
    key(13);
    type("cd");
    EXPECT_EQ(m->text(), "ab\ncd");
    EXPECT_EQ(m->numLines(), 2);
    key(38); // Up: same column of the line above
    EXPECT_EQ(m->caretIndex(), 2u);
    key(36);
    EXPECT_EQ(m->caretIndex(), 0u);
    key(40, true);
    EXPECT_EQ(m->selectedText(), "ab\n");
}

TEST_F(TextFieldTest, PasswordFieldsShowStarsAndNeverCopyOut) {
    auto f = input();
    f->setDisplayAsPassword(true);
    type("secret");
    EXPECT_EQ(f->text(), "secret");
    Platform::current().setClipboardText("before");
    key(65, false, true);
    key(67, false, true);
    key(88, false, true);
    EXPECT_EQ(Platform::current().clipboardText(), "before");
    EXPECT_EQ(f->text(), "secret"); // cut without a copy would only lose it
    auto plain = make<TextField>();
    plain->setText("******");
    EXPECT_NEAR(f->textWidth(), plain->textWidth(), 0.01);
}

TEST_F(TextFieldTest, CompositionIsShownAtTheCaretAndTheInputMethodKnowsWhere) {
    auto f = input();
    f->setPosition(30, 40);
    EXPECT_TRUE(Platform::current().textInputActive());
    type("ab");
    key(37); // caret between a and b
    Rectangle start = Platform::current().textInputRect();
    EXPECT_GE(start.x, 30);
    EXPECT_GE(start.y, 40);
    double width = f->textWidth();

    compose("ni", 2);
    EXPECT_EQ(f->composition(), "ni");
    EXPECT_EQ(f->text(), "ab");       // not committed yet
    EXPECT_GT(f->textWidth(), width); // but shown
    Rectangle during = Platform::current().textInputRect();
    EXPECT_GT(during.x, start.x); // the candidate window follows the composition caret
    compose("ni", 0);
    EXPECT_NEAR(Platform::current().textInputRect().x, start.x, 0.5);
    key(8); // keys belong to the input method while it composes
    EXPECT_EQ(f->text(), "ab");

    type("你");
    EXPECT_EQ(f->composition(), "");
    EXPECT_EQ(f->text(), "a你b");
    EXPECT_EQ(f->caretIndex(), 2u);

    compose("hao", 3);
    stage->setFocus(nullptr); // leaving drops the composition and the input method
    EXPECT_EQ(f->composition(), "");
    EXPECT_FALSE(Platform::current().textInputActive());
    EXPECT_EQ(f->text(), "a你b");
}

TEST_F(TextFieldTest, TextInputCanBeCancelledByTheProgram) {
    auto f = input();
    f->addEventListener(TextEvent::TEXT_INPUT, [](Event& e) {
        if (e.as<TextEvent>()->text == "x")
            e.preventDefault();
    });
    type("x");
    type("y");
    EXPECT_EQ(f->text(), "y");
    f->setText("set"); // no "change" for the program's own changes
    int changes = 0;
    f->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    f->setText("again");
    f->setHtmlText("<b>x</b>");
    EXPECT_EQ(changes, 0);
}

TEST_F(TextFieldTest, ClickPlacesTheCaretAndDragSelects) {
    auto f = input(300, 40);
    stage->setFocus(nullptr);
    f->setText("abcdef");
    mouse(f, MouseEvent::MOUSE_DOWN, 1, 10);
    EXPECT_EQ(stage->focus(), f); // an input field takes the focus when clicked
    EXPECT_EQ(f->caretIndex(), 0u);
    mouse(f, MouseEvent::MOUSE_MOVE, 290, 10);
    EXPECT_EQ(f->selectionBeginIndex(), 0u);
    EXPECT_EQ(f->selectionEndIndex(), 6u);
    mouse(f, MouseEvent::MOUSE_UP, 290, 10);
    mouse(f, MouseEvent::MOUSE_MOVE, 1, 10); // no button: no selection change
    EXPECT_EQ(f->selectionEndIndex(), 6u);
    // A click in the middle lands between characters, shift-click extends.
    Rectangle c = f->caretRect();
    mouse(f, MouseEvent::MOUSE_DOWN, c.x / 2, 10);
    std::size_t mid = f->caretIndex();
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 6u);
    mouse(f, MouseEvent::MOUSE_UP, c.x / 2, 10);
    mouse(f, MouseEvent::MOUSE_DOWN, 290, 10, true);
    EXPECT_EQ(f->selectionBeginIndex(), mid);
    EXPECT_EQ(f->selectionEndIndex(), 6u);

    // Dragging on past the field's edge keeps selecting (the stage reports the moves).
    mouse(f, MouseEvent::MOUSE_UP, 290, 10);
    mouse(f, MouseEvent::MOUSE_DOWN, 290, 10);
    mouse(f, MouseEvent::MOUSE_MOVE, -50, 10);
    EXPECT_EQ(f->selectionBeginIndex(), 0u);
    EXPECT_EQ(f->selectionEndIndex(), 6u);
    mouse(f, MouseEvent::MOUSE_UP, -50, 10);
}

TEST_F(TextFieldTest, LabelsLetTheMouseThroughAndTabMovesBetweenInputFields) {
    auto first = input(100, 20);
    auto second = input(100, 20);
    second->setY(50);
    auto label = make<TextField>();
    label->setSelectable(false);
    label->setMouseEnabled(false);
    label->setText("label over the first field");
    label->setSize(100, 20);
    stage->addChild(label);
    stage->setFocus(nullptr);
    // A click on the label reaches the input field under it; the field keeps the mouse in its
    // whole rectangle, also where it has no text.
    stage->injectMouseDown(90, 10);
    stage->injectMouseUp(90, 10);
    EXPECT_EQ(stage->focus(), first);
    EXPECT_FALSE(label->acceptsFocusOnClick());
    EXPECT_FALSE(label->tabEnabled());
    stage->injectKeyDown(9, 0);
    EXPECT_EQ(stage->focus(), second);
    stage->injectKeyDown(9, 0, KeyModifiers{false, true, false});
    EXPECT_EQ(stage->focus(), first);
    type("x");
    EXPECT_EQ(first->text(), "x");
    EXPECT_EQ(second->text(), "");
}

TEST_F(TextFieldTest, DrawsFromItsCacheAndRedrawsOnlyWhenItChanges) {
    stage->setColor(0xffffff);
    auto f = make<TextField>();
    f->setPosition(10, 10);
    f->setSize(120, 30);
    f->setBackground(true);
    f->setBackgroundColor(0x00ff00);
    f->setBorder(true);
    f->setBorderColor(0x0000ff);
    f->setHtmlText("<font color='#ff0000' size='20'><b>WWWW</b></font>");
    stage->addChild(f);
    stage->renderFrame();
    auto& px = *stage->backBuffer();
    EXPECT_EQ(px.getPixel(10, 20), 0x0000ffu);  // border
    EXPECT_EQ(px.getPixel(125, 35), 0x00ff00u); // background beyond the text
    int red = 0;
    for (int y = 12; y < 38; ++y)
        for (int x = 12; x < 80; ++x) {
            std::uint32_t p = px.getPixel(x, y);
            if ((p >> 16) > 0xc0 && ((p >> 8) & 0xff) < 0x40 && (p & 0xff) < 0x40)
                ++red;
        }
    EXPECT_GT(red, 30); // the glyphs, in their colour

    std::uint64_t layouts = f->layoutCount();
    stage->renderFrame();
    EXPECT_TRUE(stage->lastDrawn().empty());
    f->setX(20); // moving redraws from the cache
    stage->renderFrame();
    EXPECT_FALSE(stage->lastDrawn().empty());
    EXPECT_EQ(f->layoutCount(), layouts);
    f->setHtmlText(f->htmlText()); // the same paragraph again: its layout is kept
    stage->renderFrame();
    EXPECT_EQ(f->layoutCount(), layouts);
    f->setText("other");
    stage->renderFrame();
    EXPECT_EQ(f->layoutCount(), layouts + 1);

    // A chat log that drops its first line and gets a new one lays out only the new line.
    auto log = make<TextField>();
    log->setSize(200, 100);
    log->setMultiline(true);
    log->setWordWrap(true);
    log->setHtmlText("<b>a</b><br/>b<br/><font color='#ff0000'>c</font>");
    EXPECT_EQ(log->numLines(), 3);
    std::uint64_t made = log->layoutCount();
    log->setHtmlText("b<br/><font color='#ff0000'>c</font><br/>d");
    EXPECT_EQ(log->numLines(), 3);
    EXPECT_EQ(log->layoutCount(), made + 1);
    EXPECT_EQ(log->getLineText(2), "d");
}

TEST_F(TextFieldTest, HtmlTextAlignmentAndFormats) {
    auto f = make<TextField>();
    f->setSize(300, 40);
    f->setHtmlText("<p align='center'>abc</p>");
    EXPECT_EQ(f->text(), "abc");
    EXPECT_EQ(f->htmlText(), "<p align='center'>abc</p>");
    // Centred: the caret before the text stands near the middle of the field.
    f->setSelection(0, 0);
    double centred = f->caretRect().x;
    EXPECT_NEAR(centred, (300 - f->textWidth()) / 2, 2);
    f->setHtmlText("abc");
    f->setSelection(0, 0);
    EXPECT_NEAR(f->caretRect().x, 2, 0.5);

    f->setHtmlText("a <b>bold</b> word");
    EXPECT_TRUE(*f->getTextFormat(2, 6).bold);
    EXPECT_FALSE(*f->getTextFormat(0, 1).bold);
    EXPECT_FALSE(f->getTextFormat().bold.has_value()); // mixed
    TextFormat red;
    red.color = 0xff0000;
    f->setTextFormat(red, 0, 1);
    EXPECT_EQ(f->htmlText(), "<font color='#ff0000'>a</font> <b>bold</b> word");
    TextFormat centre;
    centre.align = TextFormatAlign::Center;
    f->setTextFormat(centre, 3, 4); // a paragraph format takes the whole paragraph
    EXPECT_EQ(f->getTextFormat(0, 1).align, TextFormatAlign::Center);

    TextFormat big;
    big.size = 30;
    f->setDefaultTextFormat(big);
    f->setText("x");
    double tall = f->textHeight();
    EXPECT_GT(tall, 30);
    f->setText("");
    EXPECT_EQ(f->numLines(), 1);
    EXPECT_NEAR(f->textHeight(), tall, 1); // an empty field measures one line of its format
}

// A light text with an outline reads on white: the pixels just outside its glyphs are dark and
// the glyphs' cores keep the text's colour; without the outline nothing around them is dark.
TEST_F(TextFieldTest, AnOutlineRingsLightGlyphsWithDarkOnWhite) {
    auto f = make<TextField>();
    f->setSize(200, 44);
    TextFormat fmt;
    fmt.size = 26;
    fmt.bold = true;
    fmt.color = 0xffe66a;
    f->setDefaultTextFormat(fmt);
    f->setText("EXP+60/50");
    auto plain = testpx::ringOnWhite(*f);
    f->setOutline(TextOutline{0x120d18, 2});
    auto ringed = testpx::ringOnWhite(*f);
    ASSERT_GT(ringed.cores, 200);
    ASSERT_GT(ringed.rim, 200);
    EXPECT_GT(ringed.colouredCores, ringed.cores * 9 / 10);
    EXPECT_GT(ringed.darkRim, ringed.rim * 9 / 10);
    EXPECT_EQ(plain.rim, ringed.rim);
    EXPECT_EQ(plain.darkRim, 0);
}
