// TextField's measures, hit positions and caret, read from its TextLayout.
#include "engine/text/TextField.h"

#include "engine/util/Utf8.h"

namespace engine {

// Hands over the field's current state on each call, so measures and positions are read with the
// present caret and composition. Layout work is done only after an invalidation.
const TextLayout& TextField::layout() const {
    TextLayout::Source src;
    src.content = &content_;
    src.defaultFormat = &defaultFormat_;
    src.width = viewWidth();
    src.wordWrap = wordWrap_;
    src.password = password_;
    src.caret = editor_.caret();
    src.composition = &editor_.composition();
    layout_.update(src);
    return layout_;
}

double TextField::textWidth() const {
    return layout().textWidth();
}

double TextField::textHeight() const {
    return layout().textHeight();
}

int TextField::numLines() const {
    return layout().lineCount();
}

std::string TextField::getLineText(int i) const {
    return layout().lineText(i);
}

// Goes from character index to model byte to display byte, because lines are kept in display
// bytes.
int TextField::getLineIndexOfChar(std::size_t charIndex) const {
    const TextLayout& l = layout();
    return l.lineOfDisplayByte(l.toDisplay(utf8::byteOffset(content_.text(), charIndex)));
}

// Takes off the gutter and adds the scroll to reach text space, the reverse of caretRect().
int TextField::getCharIndexAtPoint(double x, double y) const {
    const TextLayout& l = layout();
    return l.charIndexAt(x - GUTTER + scrollH_, y - GUTTER + scrollTop());
}

Rectangle TextField::caretRect() const {
    Rectangle r = caretRectText();
    r.x += GUTTER - scrollH_;
    r.y += GUTTER - scrollTop();
    return r;
}

} // namespace engine
