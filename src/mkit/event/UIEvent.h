#pragma once
// Events of the UI toolkit's components. They do not bubble and cannot be cancelled.
#include "engine/event/Event.h"

#include <string>

namespace mkit {

class UIEvent : public engine::Event {
public:
    // A switch's selection changed; a chat log took a line.
    static constexpr const char* CHANGE = "mochange";
    // A click selected a switch button; a list item or a list was selected.
    static constexpr const char* SELECT = "moselect";
    // A list item asks to be deselected. The spelling is the one listeners expect.
    static constexpr const char* SELECT_RELEASE = "realeseSelect";
    // A list showed a page.
    static constexpr const char* PAGE_TURN = "pageturn";
    // A list or a list item took new data.
    static constexpr const char* DATA_UPDATE = "dataupdate";

    explicit UIEvent(std::string type) : engine::Event(std::move(type), false, false) {}
};

} // namespace mkit
