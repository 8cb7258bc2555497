#pragma once
// What the two message panels share: a UI over a skin symbol, centred on the panel's origin; the
// placement 30 pixels above the middle of the stage, registered when the panel is prepared and
// kept on every resize until its fade-out starts (however it starts); and the title and message
// setters. Safe on a skin that lacks a part: that part is simply not there.
#include "common/view/panel/AlphaPopPanel.h"
#include "engine/text/TextField.h"

#include <functional>
#include <string>

namespace mygame {

class MessagePanel : public common::AlphaPopPanel {
public:
    using Callback = std::function<void()>;

    void setTitle(const std::string& text);
    void setContent(const std::string& text);
    void setHtmlContent(const std::string& text);
    // Unregisters the placement and starts the fade-out.
    void close();

    void prepare() override;
    void showOut() override;

protected:
    // Called by the subclass once its UI exists: centres it and adds it.
    void mountUI(const std::shared_ptr<mkit::MoSprite>& ui,
                 std::shared_ptr<engine::TextField> title,
                 std::shared_ptr<engine::TextField> content);

private:
    void place();
    std::shared_ptr<engine::TextField> title_, content_;
};

} // namespace mygame
