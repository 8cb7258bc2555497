#pragma once
// One text in the skin's field text_text, by default in a centred paragraph and fitted to its
// content: the body of text tips and of the information lines of the character and map tips.
// Values are always given to the field as HTML, so their markup takes effect.
//
// Fitting (autoSize): the field is laid out 1000 wide (no wrapping at the old width), made the
// text's width plus 6 but at most maxWidth (the field's width in the skin), then sizes itself
// to its text keeping its left edge. A field that wraps keeps that width and grows in height, so
// long texts break at maxWidth; a one-line field follows its text's width. An empty text leaves
// the field 1 pixel high.
//
// Construction takes (skin, centerP, autoTextSize); the size is always measured.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

#include <memory>
#include <string>

namespace mkit {

class MoStringLoader;

class MoTextField : public UIComponent {
    MKIT_COMPONENT(MoTextField)
public:
    explicit MoTextField(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool centerP = true,
                         bool autoTextSize = true);
    ~MoTextField() override;

    std::shared_ptr<engine::TextField> text_text;
    bool centerP = true;
    bool autoTextSize = true;
    double maxWidth = 0;

    // The same as writing data: the value as text (none reads "null"), filled and fitted.
    void setText(AnyValue value) { setData(std::move(value)); }
    // The field's plain text.
    std::string text() const;
    // The markup as it is (no centred paragraph), fitted when autoTextSize is on.
    void setHtmlText(const std::string& html);
    std::string htmlText() const;
    // Shows a text file when it arrives (as HTML or plain), unfitted; "no data" when it fails.
    void readUrl(const std::string& url, bool fillAsHtml = false);
    void autoSize();

protected:
    void onSkinComplete() override;
    void onDataUpdate() override;

private:
    void onLoaded();
    void onLoadFailed();

    bool readAsHtml_ = false;
    std::shared_ptr<MoStringLoader> loader_;
};

} // namespace mkit
