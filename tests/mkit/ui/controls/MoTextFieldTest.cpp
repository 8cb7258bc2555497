/*
 * Tests a text field that fits itself to its content within the width of its skin, and a chat log
 * built on the same kind of skin field. Text passes from a setter, or from a file read through the
 * event loop, into text_text, and the tests then measure that inner field. The chat keeps its
 * entries in chatArray, apart from the field, so the log works even when the skin has no field to
 * show it.
 */
#include "mkit/ui/controls/MoTextField.h"
#include "UiFixtures.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/event/UIEvent.h"
#include "mkit/ui/controls/MoChatTextField.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using mkit::MoChatTextField;
using mkit::MoTextField;

TEST(MoTextField, FillsAndFits) {
    engine::headless::Harness h;
    // The text is centred only when both flags are set, while the fitted width depends on
    // autoTextSize alone.
    struct Case {
        const char* text;
        bool centerP, autoTextSize;
        engine::TextFormatAlign align;
        bool fitted;
    } cases[] = {
        {"abc", true, true, engine::TextFormatAlign::Center, true},
        {"abc", false, true, engine::TextFormatAlign::Left, true},
        {"abc", true, false, engine::TextFormatAlign::Left, false},
    };
    for (auto& c : cases) {
        auto t =
            engine::make<MoTextField>(uitest::clip("skin.test.TipText"), c.centerP, c.autoTextSize);
        ASSERT_TRUE(t->text_text);
        EXPECT_DOUBLE_EQ(t->maxWidth, 120);
        t->setText(c.text);
        auto& f = *t->text_text;
        EXPECT_EQ(t->text(), "abc");
        EXPECT_EQ(f.getTextFormat().align, c.align) << c.centerP << c.autoTextSize;
        // A fitted field is 6 wider than its text; an unfitted one keeps the 120 of the skin.
        EXPECT_DOUBLE_EQ(f.fieldWidth(), c.fitted ? f.textWidth() + 6 : 120);
    }

    // Capped at the skin's width: a long text wraps there and grows in height.
    auto t = engine::make<MoTextField>(uitest::clip("skin.test.TipText"));
    t->setText("一段很长的说明文字，比提示框的宽度还要长得多，所以会换行显示。");
    EXPECT_DOUBLE_EQ(t->text_text->fieldWidth(), 120);
    EXPECT_GT(t->text_text->numLines(), 1);
    EXPECT_GT(t->text_text->fieldHeight(), 20);

    // Empty text collapses the field to a height of 1 instead of leaving one blank line.
    t->setText("");
    EXPECT_DOUBLE_EQ(t->text_text->fieldHeight(), 1);
    // A null value is shown as the word null, not as empty text.
    t->setText(mkit::AnyValue());
    EXPECT_EQ(t->text(), "null");

    t->setText("a <b>bold</b> word");
    // setText reads the markup too. The shown text is "a bold word", so the range 2 to 6 covers
    // exactly the word bold.
    EXPECT_TRUE(t->text_text->getTextFormat(2, 6).bold.value_or(false));
    EXPECT_FALSE(t->text_text->getTextFormat(0, 1).bold.value_or(false));
    t->setHtmlText("<b>x</b>");
    // setHtmlText fits the width in the same way but leaves the text left aligned.
    EXPECT_EQ(t->text_text->getTextFormat().align, engine::TextFormatAlign::Left);
    EXPECT_DOUBLE_EQ(t->text_text->fieldWidth(), t->text_text->textWidth() + 6);

    auto bare = engine::make<MoTextField>(); // no field: nothing happens
    bare->setText("x");
    bare->setHtmlText("y");
    bare->autoSize();
    EXPECT_EQ(bare->text(), "");
}

TEST(MoTextField, ReadsATextFileOrSaysNoData) {
    engine::headless::Harness h;
    // The process id in the name keeps test runs at the same time from sharing the file.
    auto path = std::filesystem::temp_directory_path() /
                ("varnok-ui-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is read.
    std::ofstream(path) << "<b>hello</b>";
    auto t = engine::make<MoTextField>(uitest::clip("skin.test.TipText"));
    // With true the content is read as markup; without it, further down, the tags appear as plain
    // characters. The result arrives while the loop runs, so each read has to be waited for before
    // the next one starts.
    t->readUrl("file://" + path.string(), true);
    ASSERT_TRUE(h.loop().waitUntil([&] { return t->text() == "hello"; }));
    EXPECT_TRUE(t->text_text->getTextFormat().bold.value_or(false));
    t->readUrl("file://" + path.string());
    ASSERT_TRUE(h.loop().waitUntil([&] { return t->text() == "<b>hello</b>"; }));
    // A file that cannot be read replaces the previous text with a fixed message, so no old
    // content stays visible.
    t->readUrl("file://" + path.string() + ".missing");
    ASSERT_TRUE(h.loop().waitUntil([&] { return t->text() == "no data"; }));
    std::filesystem::remove(path);
}

TEST(MoChatTextField, KeepsTheLastLinesAndShowsTheNewest) {
    engine::headless::Harness h;
    auto chat = engine::make<MoChatTextField>(uitest::clip("skin.test.Chat"));
    ASSERT_TRUE(chat->text_text);
    EXPECT_TRUE(chat->text_text->mouseEnabled());
    EXPECT_TRUE(chat->text_text->mouseWheelEnabled());
    int changes = 0;
    chat->addEventListener(mkit::UIEvent::CHANGE, [&](engine::Event&) { ++changes; });
    for (int i = 1; i <= 31; ++i)
        chat->push("<font color='#ff0000'>line " + std::to_string(i) + "</font>");
    EXPECT_EQ(changes, 31);
    ASSERT_EQ(chat->chatArray.size(), 30u);
    EXPECT_EQ(chat->chatArray.front(), "<font color='#ff0000'>line 2</font>");
    auto& f = *chat->text_text;
    EXPECT_EQ(f.numLines(), 30);
    EXPECT_EQ(f.getLineText(0), "line 2");
    // The view stands at the bottom after the pushes, and the check for a maximum above 1 proves
    // that there was something to scroll.
    EXPECT_EQ(f.scrollV(), f.maxScrollV());
    EXPECT_GT(f.maxScrollV(), 1);

    // Scrolled up by the user: the next push shows the newest line again.
    f.setScrollV(1);
    chat->push("newest");
    EXPECT_EQ(f.scrollV(), f.maxScrollV());
    EXPECT_EQ(f.getLineText(f.numLines() - 1), "newest");

    // A lowered maximum: the log shrinks one entry per push, down to it.
    chat->maxLine = 27;
    // The log holds 30 entries here. Each push adds one, so two must go until 27 is reached, and
    // one from then on.
    for (std::size_t expect : {29u, 28u, 27u, 27u}) {
        chat->push("a");
        EXPECT_EQ(chat->chatArray.size(), expect);
    }
    EXPECT_EQ(chat->chatArray.back(), "a");
    chat->setSelectable(true);
    EXPECT_TRUE(chat->selectable());
}

TEST(MoChatTextField, WithoutAFieldItStillKeepsTheLog) {
    engine::headless::Harness h;
    auto chat = engine::make<MoChatTextField>(uitest::clip("skin.test.Bar"));
    chat->push("a");
    // With no field to carry the setting, the call has no effect and selectable() stays false.
    chat->setSelectable(true);
    EXPECT_FALSE(chat->selectable());
    EXPECT_EQ(chat->chatArray.size(), 1u);
}
