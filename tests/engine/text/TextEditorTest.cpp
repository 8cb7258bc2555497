#include "engine/text/TextEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A host with nothing but text and its layout, writing down what the editor tells it.
struct Host : TextEditor::Host {
    StyledText content;
    TextFormat format = TextFormat::defaults();
    mutable TextLayout layout;
    bool editable = true;
    std::vector<std::string> told;
    TextEditor editor{*this};

    explicit Host(const std::string& text) {
        content.append(text, format);
        editor.fitToText(false);
    }
    StyledText& editedText() override { return content; }
    const TextFormat& editFormat() const override { return format; }
    const TextLayout& editLayout() const override {
        TextLayout::Source src;
        src.content = &content;
        src.defaultFormat = &format;
        src.width = 200;
        src.caret = editor.caret();
        src.composition = &editor.composition();
        layout.update(src);
        return layout;
    }
    bool editAllowed() const override { return editable; }
    bool editMultiline() const override { return false; }
    bool editPassword() const override { return false; }
    int editPageLines() const override { return 1; }
    void editedByUser() override {
        layout.invalidate();
        told.push_back("edited");
    }
    void selectionMoved(bool scroll) override { told.push_back(scroll ? "moved+scroll" : "moved"); }
    void compositionChanged(bool scroll) override {
        layout.invalidate();
        told.push_back(scroll ? "composed+scroll" : "composed");
    }
    std::vector<std::string> take() { return std::exchange(told, {}); }
};

using Told = std::vector<std::string>;

} // namespace

// The host redraws, scrolls and dispatches on what it is told, so each step must say exactly
// what changed, and a step that changes nothing must say nothing.
TEST(TextEditorTest, TellsItsHostWhatChangedAndNothingWhenNothingDid) {
    Host h("ab cd");
    h.editor.keyDown(37, false, false); // Left
    EXPECT_EQ(h.take(), Told{"moved+scroll"});
    h.editor.moveCaret(h.editor.caret(), false);
    EXPECT_EQ(h.take(), Told{});
    h.editor.select(0, 2);
    EXPECT_EQ(h.take(), Told{"moved"});
    h.editor.select(0, 2);
    EXPECT_EQ(h.take(), Told{});

    h.editor.setRestrict("0-9");
    EXPECT_FALSE(h.editor.userInsert("xy")); // all filtered out: no edit
    EXPECT_EQ(h.take(), Told{});
    h.editor.textInput("x1");
    EXPECT_EQ(h.take(), Told{"edited"});
    EXPECT_EQ(h.content.text(), "1 cd");

    h.editor.textEditing("n\ri", 1); // a line end in a composition is a space
    EXPECT_EQ(h.editor.composition(), "n i");
    EXPECT_EQ(h.take(), Told{"composed+scroll"});
    h.editor.textEditing("n\ri", 1);
    h.editor.keyDown(8, false, false); // keys belong to the input method while it composes
    EXPECT_EQ(h.take(), Told{});
    h.editor.textInput("x"); // committed but filtered out: only the composition goes
    EXPECT_EQ(h.take(), Told{"composed"});
    EXPECT_EQ(h.content.text(), "1 cd");

    h.editable = false;
    h.editor.keyDown(8, false, false);
    h.editor.keyDown(86, false, true); // ctrl+V
    EXPECT_EQ(h.take(), Told{});
    h.editor.keyDown(65, false, true); // ctrl+A still selects
    EXPECT_EQ(h.take(), Told{"moved"});
    EXPECT_EQ(h.editor.selectedText(), "1 cd");
}
