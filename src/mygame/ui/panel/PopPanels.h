#pragma once
// The models' message panels as the player sees them: YesView panels shown through the pop-up
// centre. A waiting panel is a YesView without button that leaves (fades out) when closed.
#include "mygame/model/panel/IMessagePanels.h"

namespace mygame {

class PopPanels : public IMessagePanels {
public:
    void message(const std::string& title, const std::string& text) override;
    std::shared_ptr<Waiting> waiting(const std::string& title, const std::string& text) override;
};

} // namespace mygame
