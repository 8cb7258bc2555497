#pragma once
// A text field: dynamic (shown) or input (edited), drawn from its cached layout.
//
// Content is styled text (StyledText): plain `text` or the small HTML subset of `htmlText`
// (HtmlText.h). The field's TextLayout lays it out, rebuilt only when the text, a format, the
// width or the wrapping change; drawing, measures, hit tests and caret positions read it.
//
// Geometry follows the classic runtime: the field is a `width` x `height` rectangle (setting
// them resizes the field, it does not scale it) with a 2-pixel gutter around the text; `scrollV`
// is the 1-based first visible line. With `autoSize` the field fits its text after each change,
// keeping its left edge, centre or right edge (with word wrap only the height follows).
//
// Input: the field handles "keyDown", "textInput", "textEditing", "mouseDown"/"mouseMove"/
// "mouseUp", "mouseWheel" and "focusIn"/"focusOut" dispatched at it. Its TextEditor holds the
// caret, selection and composition and does what keys and text do: typed, pasted and committed
// text is filtered by `restrict` and cut to `maxChars` as a whole. "change" is dispatched after
// every edit by the user (not after changes by the program), "scroll" after the scroll moves.
// Create fields with engine::make<TextField>() (the listeners are registered in initialize()).
#include "engine/display/DisplayObject.h"
#include "engine/text/HtmlText.h"
#include "engine/text/Restrict.h"
#include "engine/text/StyledText.h"
#include "engine/text/TextEditor.h"
#include "engine/text/TextFormat.h"
#include "engine/text/TextLayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Event;
class KeyboardEvent;
class MouseEvent;
class TextEvent;
class FocusEvent;

enum class TextFieldType { Dynamic, Input };
enum class TextFieldAutoSize { None, Left, Center, Right };

class TextField : public InteractiveObject, private TextEditor::Host {
public:
    // Pixels between the field's edge and its text.
    static constexpr double GUTTER = 2;

    TextField();
    ~TextField() override;
    void initialize();
    // A caption: a dynamic field of a fixed size that lets the mouse through.
    static std::shared_ptr<TextField> label(std::string_view text, const TextFormat& format,
                                            double width, double height, bool wrap = false);

    // --- content
    std::string text() const { return content_.text(); }
    // Plain text in the default format. Line ends ("\r\n", "\r") become "\n".
    void setText(std::string_view text);
    std::string htmlText() const;
    void setHtmlText(std::string_view html);
    void appendText(std::string_view text);
    // Replaces characters [begin, end) (character indexes) with plain text in the format there.
    void replaceText(std::size_t begin, std::size_t end, std::string_view text);
    void replaceSelectedText(std::string_view text);
    std::size_t length() const;
    const StyledText& styledText() const { return content_; }
    // Which tags htmlText takes (HtmlFeature bits); others count as unknown tags.
    std::uint32_t htmlFeatures() const { return htmlFeatures_; }
    void setHtmlFeatures(std::uint32_t features) { htmlFeatures_ = features; }

    // --- formats
    // The format of text set from now on, on top of the built-in defaults.
    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    void setDefaultTextFormat(const TextFormat& f);
    // Puts the members set in `f` on characters [begin, end) (all text by default). An alignment
    // applies to every paragraph the range touches.
    void setTextFormat(const TextFormat& f, std::optional<std::size_t> begin = {},
                       std::optional<std::size_t> end = {});
    // The members shared by all characters of [begin, end) (the whole text by default).
    TextFormat getTextFormat(std::optional<std::size_t> begin = {},
                             std::optional<std::size_t> end = {}) const;
    // Colour of all text and of the default format.
    std::uint32_t textColor() const { return defaultFormat_.color.value_or(0); }
    void setTextColor(std::uint32_t rgb);

    // --- kind and look
    TextFieldType type() const { return type_; }
    void setType(TextFieldType t);
    bool selectable() const { return selectable_; }
    void setSelectable(bool v);
    bool multiline() const { return multiline_; }
    void setMultiline(bool v) { multiline_ = v; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v);
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);
    bool border() const { return border_; }
    void setBorder(bool v);
    std::uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(std::uint32_t rgb);
    bool background() const { return background_; }
    void setBackground(bool v);
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::uint32_t rgb);
    bool displayAsPassword() const { return password_; }
    void setDisplayAsPassword(bool v);
    // A ring of `width` pixels in `color` drawn round every glyph beneath it, so that a light
    // text stays readable on a light or busy background; none by default.
    const std::optional<TextOutline>& outline() const { return outline_; }
    void setOutline(std::optional<TextOutline> outline);
    // Most characters the user may enter; 0: no limit. Text set by the program is not cut.
    int maxChars() const { return editor_.maxChars(); }
    void setMaxChars(int n) { editor_.setMaxChars(n); }
    // Characters the user may enter (see CharRestriction); none: any. An empty pattern allows none.
    std::optional<std::string> restrict() const { return editor_.restrict(); }
    void setRestrict(std::optional<std::string> pattern) {
        editor_.setRestrict(std::move(pattern));
    }
    bool mouseWheelEnabled() const { return mouseWheelEnabled_; }
    void setMouseWheelEnabled(bool v) { mouseWheelEnabled_ = v; }

    // --- size and measures
    double fieldWidth() const { return width_; }
    double fieldHeight() const { return height_; }
    // Resize the field (no scaling). Ignored while autoSize controls that side.
    void setWidth(double w) override;
    void setHeight(double h) override;
    void setSize(double w, double h);
    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    // The text of line `i` (0-based, as laid out), without its line end.
    std::string getLineText(int i) const;
    int getLineIndexOfChar(std::size_t charIndex) const;
    // Character index under a point of the field's own space; -1 when outside the text.
    int getCharIndexAtPoint(double x, double y) const;

    // --- scrolling (lines are 1-based)
    int scrollV() const { return scrollV_; }
    void setScrollV(int line);
    int maxScrollV() const;
    int bottomScrollV() const;
    double scrollH() const { return scrollH_; }
    void setScrollH(double px);
    double maxScrollH() const;

    // --- selection and caret (character indexes)
    std::size_t caretIndex() const;
    std::size_t selectionBeginIndex() const;
    std::size_t selectionEndIndex() const;
    void setSelection(std::size_t begin, std::size_t end);
    std::string selectedText() const { return editor_.selectedText(); }
    // The caret as a rectangle of the field's own space.
    Rectangle caretRect() const;
    // The input method's composition being typed (shown at the caret, not yet in the text).
    const std::string& composition() const { return editor_.composition(); }
    bool focused() const { return focused_; }

    // --- display object
    Rectangle contentBounds() const override { return {0, 0, width_, height_}; }
    void drawContent(cairo_t* cr) const override;
    // The whole rectangle takes the mouse (labels switch mouseEnabled off to let it through).
    bool hitTestContent(Point local, bool shapeFlag) const override;
    bool acceptsFocusOnClick() const override;

    // Paragraph layouts made so far, one per new or changed paragraph (tests of the cache).
    std::uint64_t layoutCount() const { return layout_.layoutCount(); }

private:
    // Content changes.
    void contentChanged(bool keepSelection = false);
    void visualChanged();
    void layoutInvalidated();
    // The layout of the current content, laid out again if invalid.
    const TextLayout& layout() const;
    void applyAutoSize();
    void clampScroll();
    double viewWidth() const { return std::max(0.0, width_ - 2 * GUTTER); }
    double viewHeight() const { return std::max(0.0, height_ - 2 * GUTTER); }
    double scrollTop() const;

    // Model (text) bytes <-> display bytes (password stars, the composition).
    std::size_t toDisplay(std::size_t modelByte) const { return layout().toDisplay(modelByte); }
    std::size_t toModel(std::size_t displayByte) const { return layout().toModel(displayByte); }
    // Model byte nearest to a point of text space.
    std::size_t modelByteAtTextPoint(double x, double y) const {
        return layout().modelByteAt(x, y);
    }
    Rectangle caretRectText() const { return layout().caretRect(editor_.compositionCursor()); }

    // Editing (the rules are the editor's; the field redraws, scrolls and dispatches).
    bool editable() const { return type_ == TextFieldType::Input; }
    bool canSelect() const { return selectable_ || editable(); }
    std::size_t selBegin() const { return editor_.selBegin(); }
    std::size_t selEnd() const { return editor_.selEnd(); }
    void dispatchChange();
    void scrollToCaret();
    void updateInputMethod();

    // TextEditor::Host
    StyledText& editedText() override { return content_; }
    const TextFormat& editFormat() const override { return defaultFormat_; }
    const TextLayout& editLayout() const override { return layout(); }
    bool editAllowed() const override { return editable(); }
    bool editMultiline() const override { return multiline_; }
    bool editPassword() const override { return password_; }
    int editPageLines() const override;
    void editedByUser() override;
    void selectionMoved(bool scroll) override;
    void compositionChanged(bool scroll) override;

    std::shared_ptr<TextField> me();
    void onKeyDown(Event& e);
    void onTextInput(Event& e);
    void onTextEditing(Event& e);
    void onMouseDown(Event& e);
    void onMouseMove(Event& e);
    void onMouseUp(Event& e);
    void onStageMouseMove(Event& e);
    void onStageMouseUp(Event& e);
    void onMouseWheel(Event& e);
    void onFocusIn(Event& e);
    void onFocusOut(Event& e);
    void dragTo(double stageX, double stageY);
    void endDrag();

    StyledText content_;
    TextFormat defaultFormat_;
    std::uint32_t htmlFeatures_ = HTML_ALL;
    TextFieldType type_ = TextFieldType::Dynamic;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::None;
    bool selectable_ = true, multiline_ = false, wordWrap_ = false;
    bool border_ = false, background_ = false, password_ = false;
    std::uint32_t borderColor_ = 0x000000, backgroundColor_ = 0xffffff;
    std::optional<TextOutline> outline_;
    bool mouseWheelEnabled_ = true;
    double width_ = 100, height_ = 100;
    int scrollV_ = 1;
    double scrollH_ = 0;

    TextEditor editor_{*this};
    bool focused_ = false;
    bool dragging_ = false;
    std::weak_ptr<EventDispatcher> dragStage_;
    Rectangle imeRect_;

    // Laid out lazily by the const readers.
    mutable TextLayout layout_;
};

} // namespace engine
