/*
 * Shows text in one skin field, taken from a data value, an HTML string or a URL. Data and HTML
 * writes go straight to text_text and, with autoTextSize on, are followed by autoSize(), which
 * fits the field to its text. A URL goes through loader_, and its result is written later without
 * autoSize(). Without text_text, writes show nothing and reads give an empty string.
 */
#include "mkit/ui/controls/MoTextField.h"

#include "engine/core/WeakCall.h"
#include "mkit/net/MoStringLoader.h"

namespace mkit {

void MoTextField::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_TEXT(t, MoTextField, text_text, mkit::TextKind::Multiline | mkit::TextKind::Html, true);
}

MoTextField::MoTextField(std::shared_ptr<engine::DisplayObject> skin, bool centerP,
                         bool autoTextSize)
    : UIComponent(std::move(skin)), centerP(centerP), autoTextSize(autoTextSize) {}

MoTextField::~MoTextField() {
    if (loader_)
        loader_->stopLoad();
}

void MoTextField::onSkinComplete() {
    // Kept as the cap for autoSize(), which later overwrites the field's own width.
    if (text_text)
        maxWidth = text_text->fieldWidth();
}

std::string MoTextField::text() const {
    return text_text ? text_text->text() : "";
}

std::string MoTextField::htmlText() const {
    return text_text ? text_text->htmlText() : "";
}

void MoTextField::onDataUpdate() {
    if (!text_text)
        return;
    std::string t = data().toText();
    if (autoTextSize) {
        text_text->setHtmlText(centerP ? "<p align='center'>" + t + "</p>" : t);
        autoSize();
    } else {
        text_text->setHtmlText(t);
    }
}

void MoTextField::setHtmlText(const std::string& html) {
    if (!text_text)
        return;
    // data() keeps its earlier value, and centerP is not applied here.
    text_text->setHtmlText(html);
    if (autoTextSize)
        autoSize();
}

void MoTextField::autoSize() {
    if (!text_text)
        return;
    auto& f = *text_text;
    f.setAutoSize(engine::TextFieldAutoSize::None); // so the widths below are taken
    // Measuring at a wide setting keeps the previous width from wrapping the text. With maxWidth
    // 200, a text width of 80 gives 86, and 198 gives 204, cut to 200.
    f.setWidth(1000);
    double w = f.textWidth() + 6;
    if (w > maxWidth)
        w = maxWidth;
    f.setWidth(w);
    f.setAutoSize(engine::TextFieldAutoSize::Left);
    if (f.text().empty()) {
        f.setAutoSize(engine::TextFieldAutoSize::None); // it would keep a line's height
        f.setHeight(1);
    }
}

void MoTextField::readUrl(const std::string& url, bool fillAsHtml) {
    // Looked at only when the text arrives, so the latest call decides.
    readAsHtml_ = fillAsHtml;
    if (loader_)
        loader_->stopLoad();
    loader_ = std::make_shared<MoStringLoader>();
    loader_->load(url, engine::weakCall(this, &MoTextField::onLoaded), nullptr,
                  engine::weakCall(
                      this, [](MoTextField& self, engine::IOErrorEvent&) { self.onLoadFailed(); }));
}

void MoTextField::onLoaded() {
    if (!text_text || !loader_)
        return;
    if (readAsHtml_)
        text_text->setHtmlText(loader_->text());
    else
        text_text->setText(loader_->text());
}

void MoTextField::onLoadFailed() {
    if (text_text)
        text_text->setText("no data");
}

} // namespace mkit
