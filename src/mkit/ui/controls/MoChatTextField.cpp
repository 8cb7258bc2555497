#include "mkit/ui/controls/MoChatTextField.h"

#include "mkit/event/UIEvent.h"

namespace mkit {

void MoChatTextField::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_TEXT(t, MoChatTextField, text_text, mkit::TextKind::Multiline | mkit::TextKind::Html,
              true);
}

MoChatTextField::MoChatTextField(std::shared_ptr<engine::DisplayObject> skin, bool autoSize,
                                 double w, double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void MoChatTextField::onSkinComplete() {
    if (!text_text)
        return;
    // The binding made the label deaf; the log scrolls with the wheel.
    text_text->setMouseEnabled(true);
    text_text->setMouseWheelEnabled(true);
}

void MoChatTextField::push(const std::string& htmlText) {
    chatArray.push_back(htmlText);
    // One old entry makes room for the new one; a log still over a lowered maxLine loses one
    // more, so it shrinks by one entry per push down to maxLine.
    for (int drop = 0; drop < 2 && static_cast<long long>(chatArray.size()) > maxLine; ++drop)
        chatArray.pop_front();
    UIEvent change(UIEvent::CHANGE);
    dispatchEvent(change);
    if (!text_text)
        return;
    joined_.clear();
    for (std::size_t i = 0; i < chatArray.size(); ++i) {
        if (i)
            joined_ += "<br/>";
        joined_ += chatArray[i];
    }
    text_text->setHtmlText(joined_);
    text_text->setScrollV(text_text->maxScrollV());
}

void MoChatTextField::setSelectable(bool v) {
    if (text_text)
        text_text->setSelectable(v);
}

} // namespace mkit
