#pragma once
// The life-cycle events of a pop-up panel (prepare, show in, shown, show out, gone).
#include "engine/event/Event.h"

#include <string>

namespace common {

class PanelEvent : public engine::Event {
public:
    static constexpr const char* SHOW_IN = "showin";
    static constexpr const char* SHOW_IN_END = "showinend";
    static constexpr const char* SHOW_OUT = "showout";
    static constexpr const char* SHOW_OUT_END = "showoutend";
    static constexpr const char* PANEL_PREPARE_COMPLETE = "panelcomplete";
    // Defined for screens that want it; nothing dispatches it.
    static constexpr const char* PANEL_SHOW_COMPLETE = "panelshowcomplete";

    explicit PanelEvent(std::string type) : engine::Event(std::move(type), false, false) {}
};

} // namespace common
