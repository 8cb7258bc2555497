#pragma once
// The chat log: the last maxLine entries pushed into text_text (HTML texts), newest at the
// bottom and always in view. A lowered maxLine shrinks a fuller log by one entry per push (not at
// once). The field takes the mouse wheel for scrolling back.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

#include <deque>
#include <string>

namespace mkit {

class MoChatTextField : public UIComponent {
    MKIT_COMPONENT(MoChatTextField)
public:
    explicit MoChatTextField(std::shared_ptr<engine::DisplayObject> skin = nullptr,
                             bool autoSize = true, double w = 50, double h = 50);

    std::shared_ptr<engine::TextField> text_text;
    int maxLine = 30;
    // The kept entries, oldest first.
    std::deque<std::string> chatArray;

    // Adds an entry, dispatches UIEvent "mochange", shows every entry and scrolls to the end.
    void push(const std::string& htmlText);
    bool selectable() const { return text_text && text_text->selectable(); }
    void setSelectable(bool v);

protected:
    void onSkinComplete() override;

private:
    std::string joined_;
};

} // namespace mkit
