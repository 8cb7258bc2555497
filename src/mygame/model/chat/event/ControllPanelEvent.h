#pragma once
// One line of HTML text for the chat panel (local notices and what the chat server sends).
#include "mkit/event/MoEvent.h"

#include <string>

namespace mygame {

class ControllPanelEvent : public mkit::MoEvent {
public:
    static constexpr const char* SEND_MSG = "sendMsg";

    ControllPanelEvent(std::string type, std::string msg)
        : MoEvent(std::move(type), std::move(msg)) {}
    std::string msg() const {
        auto* m = dataIf<std::string>();
        return m ? *m : std::string();
    }
};

} // namespace mygame
