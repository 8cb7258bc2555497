/*
 * Turns keys, typed text and input method compositions into changes of the host's text and of an
 * anchor and caret pair. Typed and pasted text goes through userInsert(), which filters and
 * shortens it, and removals go through userDelete(); both place the caret first and then tell the
 * host. Moves by line ask the host's layout for positions, while moves by word scan the text
 * itself. The composition is held here, apart from the text, until textInput() ends it.
 */
#include "engine/text/TextEditor.h"

#include "engine/platform/Platform.h"
#include "engine/text/TextFieldDetail.h"
#include "engine/util/Utf8.h"

#include <algorithm>

namespace engine {

using textfield::cleanText;

// ---------------------------------------------------------------- selection

std::string TextEditor::selectedText() const {
    return host_.editedText().text().substr(selBegin(), selEnd() - selBegin());
}

// Does not tell the host that the selection changed; the caller has to deal with that.
void TextEditor::fitToText(bool keep) {
    const std::string& t = host_.editedText().text();
    if (!keep) {
        anchor_ = caret_ = t.size();
        return;
    }
    // Continuation bytes of UTF-8 have the form 10xxxxxx, so stepping back over them finds the
    // start of the character: in "é" (two bytes) position 1 becomes 0. The end of the text is a
    // valid position and stays.
    auto fix = [&](std::size_t p) {
        p = std::min(p, t.size());
        while (p > 0 && p < t.size() && (static_cast<unsigned char>(t[p]) & 0xc0) == 0x80)
            --p;
        return p;
    };
    anchor_ = fix(anchor_);
    caret_ = fix(caret_);
}

// Positions are taken as given, so the caller must pass character boundaries within the text.
void TextEditor::select(std::size_t anchor, std::size_t caret) {
    if (anchor == anchor_ && caret == caret_)
        return;
    anchor_ = anchor;
    caret_ = caret;
    host_.selectionMoved(false);
}

void TextEditor::moveCaret(std::size_t byte, bool extend) {
    byte = std::min(byte, host_.editedText().text().size());
    // Without `extend`, a move to the caret's own place still has work to do when a selection
    // exists: it collapses it.
    if (byte == caret_ && (extend || anchor_ == caret_))
        return;
    caret_ = byte;
    if (!extend)
        anchor_ = byte;
    host_.selectionMoved(true);
}

// ---------------------------------------------------------------- filters

std::optional<std::string> TextEditor::restrict() const {
    if (!restrict_)
        return std::nullopt;
    return restrict_->pattern();
}

void TextEditor::setRestrict(std::optional<std::string> pattern) {
    if (pattern)
        restrict_.emplace(*pattern);
    else
        restrict_.reset();
}

// ---------------------------------------------------------------- editing

bool TextEditor::userInsert(std::string_view in) {
    if (!host_.editAllowed())
        return false;
    // A line end in a multiline field skips the restriction. In a one-line field it has become a
    // space by the time the restriction is asked, so the pattern must allow spaces for it to stay.
    bool multiline = host_.editMultiline();
    std::string s = cleanText(in);
    std::string filtered;
    filtered.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = utf8::next(s, i);
        // Line ends stay in a multiline field (Enter always gives one); a one-line field takes
        // them, and tabs, as spaces.
        if (c == '\n' && multiline) {
            filtered += '\n';
            continue;
        }
        if (c == '\n' || c == '\t') {
            if (!multiline || c == '\n')
                c = ' ';
        }
        if (restrict_ && !restrict_->allows(c))
            continue;
        if (c == ' ')
            filtered += ' ';
        else
            filtered.append(s, at, i - at);
    }
    StyledText& content = host_.editedText();
    if (maxChars_ > 0) {
        const std::string& t = content.text();
        // The selection is about to be replaced, so its characters do not count against the limit.
        // With a limit of 10, 8 characters and 3 of them selected, 5 are kept and 5 may come in. A
        // limit of 0 means none.
        std::size_t kept =
            utf8::length(t) -
            utf8::length(std::string_view(t).substr(selBegin(), selEnd() - selBegin()));
        std::size_t room = std::size_t(maxChars_) > kept ? std::size_t(maxChars_) - kept : 0;
        filtered.resize(utf8::byteOffset(filtered, room));
    }
    // When nothing passes the filters the selection stays as it was, rather than being deleted.
    if (filtered.empty())
        return false;
    std::size_t b = selBegin(), e = selEnd();
    const TextFormat& def = host_.editFormat();
    // A copy, because the lookups return references and replace() changes the spans. Replacing a
    // selection takes the format of its first character.
    TextFormat f = b < e ? content.formatAt(b, def) : content.formatForInsert(b, def);
    content.replace(b, e, filtered, f);
    anchor_ = caret_ = b + filtered.size();
    host_.editedByUser();
    return true;
}

bool TextEditor::userDelete(std::size_t b, std::size_t e) {
    if (!host_.editAllowed() || b >= e)
        return false;
    host_.editedText().replace(b, e, "", host_.editFormat());
    anchor_ = caret_ = b;
    host_.editedByUser();
    return true;
}

// ---------------------------------------------------------------- moving by lines and words

std::size_t TextEditor::lineStartByte(std::size_t m) const {
    const TextLayout& l = host_.editLayout();
    if (l.lineCount() == 0)
        return 0;
    // The layout counts in display bytes, so the position is converted to find its line, and the
    // line's start is converted back.
    return l.toModel(l.line(l.lineOfDisplayByte(l.toDisplay(m))).begin);
}

std::size_t TextEditor::lineEndByte(std::size_t m) const {
    const TextLayout& l = host_.editLayout();
    if (l.lineCount() == 0)
        return 0;
    return l.toModel(l.line(l.lineOfDisplayByte(l.toDisplay(m))).end);
}

std::size_t TextEditor::verticalMove(int n) const {
    const TextLayout& lay = host_.editLayout();
    if (lay.lineCount() == 0)
        return caret_;
    int line = lay.lineOfDisplayByte(lay.toDisplay(caret_));
    // A page move past either end stops at the first or last line. If the caret is already there,
    // it goes to that line's start or end instead.
    int target = std::clamp(line + n, 0, lay.lineCount() - 1);
    if (target == line)
        return n < 0 ? lineStartByte(caret_) : lineEndByte(caret_);
    // The horizontal position is read from the caret anew on each move; no column is remembered
    // between moves.
    Rectangle r = lay.caretRect(compositionCursor_);
    const TextLayout::Line& l = lay.line(target);
    return lay.modelByteAt(r.x, l.y + l.height / 2);
}

// Skips white space first and then a word. In "ab  cd" going forward from 2 gives 6, the end of
// "cd", and going back from 6 gives 4, its start.
std::size_t TextEditor::wordBoundary(std::size_t byte, bool forward) const {
    const std::string& t = host_.editedText().text();
    auto space = [&](std::size_t i) { return t[i] == ' ' || t[i] == '\n' || t[i] == '\t'; };
    if (forward) {
        std::size_t i = byte;
        while (i < t.size() && space(i))
            i = utf8::nextBoundary(t, i);
        while (i < t.size() && !space(i))
            i = utf8::nextBoundary(t, i);
        return i;
    }
    std::size_t i = byte;
    while (i > 0 && space(utf8::prevBoundary(t, i)))
        i = utf8::prevBoundary(t, i);
    while (i > 0 && !space(utf8::prevBoundary(t, i)))
        i = utf8::prevBoundary(t, i);
    return i;
}

// ---------------------------------------------------------------- keys, text, composition

void TextEditor::keyDown(int keyCode, bool shift, bool ctrl) {
    // While the input method composes, keys belong to it.
    if (!composition_.empty())
        return;
    const std::string& t = host_.editedText().text();
    bool hasSel = selBegin() != selEnd();
    switch (keyCode) {
    case 8: // Backspace
        if (hasSel)
            userDelete(selBegin(), selEnd());
        else if (caret_ > 0)
            userDelete(ctrl ? wordBoundary(caret_, false) : utf8::prevBoundary(t, caret_), caret_);
        break;
    case 46: // Delete
        if (hasSel)
            userDelete(selBegin(), selEnd());
        else if (caret_ < t.size())
            userDelete(caret_, ctrl ? wordBoundary(caret_, true) : utf8::nextBoundary(t, caret_));
        break;
    // With a selection and no shift, the arrow only collapses it to the side it points to.
    case 37: // Left
        if (hasSel && !shift)
            moveCaret(selBegin(), false);
        else
            moveCaret(ctrl ? wordBoundary(caret_, false) : utf8::prevBoundary(t, caret_), shift);
        break;
    case 39: // Right
        if (hasSel && !shift)
            moveCaret(selEnd(), false);
        else
            moveCaret(ctrl ? wordBoundary(caret_, true) : utf8::nextBoundary(t, caret_), shift);
        break;
    case 38: // Up
        moveCaret(verticalMove(-1), shift);
        break;
    case 40: // Down
        moveCaret(verticalMove(1), shift);
        break;
    case 33: // PageUp
        moveCaret(verticalMove(-host_.editPageLines()), shift);
        break;
    case 34: // PageDown
        moveCaret(verticalMove(host_.editPageLines()), shift);
        break;
    case 36: // Home
        moveCaret(ctrl ? 0 : lineStartByte(caret_), shift);
        break;
    case 35: // End
        moveCaret(ctrl ? t.size() : lineEndByte(caret_), shift);
        break;
    // The multiline check is needed here because userInsert() would turn the line end into a space
    // in a one-line field.
    case 13: // Enter
        if (host_.editAllowed() && host_.editMultiline())
            userInsert("\n");
        break;
    case 65: // A
        if (ctrl) {
            anchor_ = 0;
            caret_ = t.size();
            host_.selectionMoved(false);
        }
        break;
    case 67: // C
        if (ctrl && hasSel && !host_.editPassword())
            Platform::current().setClipboardText(selectedText());
        break;
    case 88: // X
        if (ctrl && hasSel && !host_.editPassword() && host_.editAllowed()) {
            // Copied first, since userDelete() removes the text and collapses the selection.
            Platform::current().setClipboardText(selectedText());
            userDelete(selBegin(), selEnd());
        }
        break;
    case 86: // V
        if (ctrl && host_.editAllowed())
            userInsert(Platform::current().clipboardText());
        break;
    default:
        break;
    }
}

void TextEditor::textInput(std::string_view text) {
    bool hadComposition = !composition_.empty();
    // Cleared before the insertion, so that the host no longer sees a composition when it is told
    // of the edit. If nothing was inserted, the host still has to learn that the composition is
    // gone.
    composition_.clear();
    compositionCursor_ = 0;
    if (!userInsert(text) && hadComposition)
        host_.compositionChanged(false);
}

void TextEditor::textEditing(std::string_view text, int cursor) {
    std::string comp = cleanText(text);
    std::replace(comp.begin(), comp.end(), '\n', ' ');
    if (comp == composition_ && cursor == compositionCursor_)
        return;
    composition_ = std::move(comp);
    // The cursor counts characters, not bytes: for "aé" a cursor of 5 becomes 2.
    compositionCursor_ = std::clamp(cursor, 0, int(utf8::length(composition_)));
    host_.compositionChanged(true);
}

bool TextEditor::dropComposition() {
    if (composition_.empty())
        return false;
    composition_.clear();
    return true;
}

} // namespace engine
