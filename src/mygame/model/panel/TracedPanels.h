#pragma once
// Message panels that only write the debug trace, for a game module without a pop-up centre.
#include "mygame/model/panel/IMessagePanels.h"

namespace mygame {

class TracedPanels : public IMessagePanels {
public:
    void message(const std::string& title, const std::string& text) override;
    std::shared_ptr<Waiting> waiting(const std::string& title, const std::string& text) override;
};

} // namespace mygame
