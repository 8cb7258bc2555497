#pragma once
// The models' message panels on the screen: a YesView with its OK button for a message, one
// without button for a waiting state, both through the pop-up centre.
#include "mygame/model/panel/IMessagePanels.h"

namespace mygame {

class PopPanels : public IMessagePanels {
public:
    void message(const std::string& title, const std::string& text) override;
    std::shared_ptr<Waiting> waiting(const std::string& title, const std::string& text) override;
};

} // namespace mygame
