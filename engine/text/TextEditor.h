#pragma once
// The editing of a text field: the caret and selection, the input method's composition, the
// `restrict` and `maxChars` filters of user text, and what keys, typed text and compositions do.
//
// It is apart from TextField so that the field deals in its rectangle, scrolling, drawing and the
// events it is sent, and the rules of editing live in one place that takes plain keys and text.
// The editor works on the text of its Host (the field) and asks the host's TextLayout for lines
// and positions; it tells the host what changed and the host redraws, scrolls and dispatches.
//
// Positions are model bytes of the host's text (always on character boundaries); the character
// indexes of the field's API are made by the field.
#include "engine/text/Restrict.h"
#include "engine/text/StyledText.h"
#include "engine/text/TextFormat.h"
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TextEditor {
public:
    // What the editor edits and whom it tells.
    class Host {
    public:
        virtual StyledText& editedText() = 0;
        virtual const TextFormat& editFormat() const = 0; // the format of new text
        // The layout of the current text (with the current caret and composition).
        virtual const TextLayout& editLayout() const = 0;
        virtual bool editAllowed() const = 0;   // the user may change the text
        virtual bool editMultiline() const = 0; // line ends are kept and Enter gives one
        virtual bool editPassword() const = 0;  // nothing may be copied or cut
        // Lines a page key moves.
        virtual int editPageLines() const = 0;
        // The user changed the text (the selection is already placed after it).
        virtual void editedByUser() = 0;
        // The caret or the selection moved; `scroll`: bring the caret into view.
        virtual void selectionMoved(bool scroll) = 0;
        // The composition changed (it is laid out at the caret); `scroll` as above.
        virtual void compositionChanged(bool scroll) = 0;

    protected:
        ~Host() = default;
    };

    explicit TextEditor(Host& host) : host_(host) {}
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    std::size_t anchor() const { return anchor_; }
    std::size_t caret() const { return caret_; }
    std::size_t selBegin() const { return std::min(anchor_, caret_); }
    std::size_t selEnd() const { return std::max(anchor_, caret_); }
    std::string selectedText() const;
    // Places anchor and caret without telling the host (the program's own edits).
    void place(std::size_t anchor, std::size_t caret) {
        anchor_ = anchor;
        caret_ = caret;
    }
    // After the text changed: `keep` holds the selection (moved back onto the text's
    // characters), otherwise the caret goes to the end.
    void fitToText(bool keep);
    // Selects [anchor, caret), telling the host if it moved.
    void select(std::size_t anchor, std::size_t caret);
    // Moves the caret to `byte`; `extend` keeps the anchor (shift).
    void moveCaret(std::size_t byte, bool extend);

    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }
    std::optional<std::string> restrict() const;
    void setRestrict(std::optional<std::string> pattern);

    // The input method's composition (shown at the caret, not yet in the text).
    const std::string& composition() const { return composition_; }
    int compositionCursor() const { return compositionCursor_; } // characters into it
    // Drops the composition; returns whether there was one (the host lays out again).
    bool dropComposition();

    // A key pressed (SDL-independent key codes of KeyboardEvent).
    void keyDown(int keyCode, bool shift, bool ctrl);
    // Text typed or committed by the input method: it ends the composition.
    void textInput(std::string_view utf8);
    // The input method's composition so far, its cursor in characters.
    void textEditing(std::string_view utf8, int cursor);

    // Replaces the selection by user text (cleaned, filtered and cut) and tells the host.
    // Returns whether the text changed.
    bool userInsert(std::string_view utf8);
    bool userDelete(std::size_t begin, std::size_t end);

private:
    std::size_t lineStartByte(std::size_t modelByte) const;
    std::size_t lineEndByte(std::size_t modelByte) const;
    std::size_t verticalMove(int lines) const;
    std::size_t wordBoundary(std::size_t byte, bool forward) const;

    Host& host_;
    std::size_t anchor_ = 0, caret_ = 0; // model bytes
    std::string composition_;
    int compositionCursor_ = 0;
    int maxChars_ = 0;
    std::optional<CharRestriction> restrict_;
};

} // namespace engine
