#pragma once
// How the control bar opens the character panel, the ranking and the world map. Each of those
// screens' start commands (which run after the control panel's) sets its opener to pop a new
// panel of its own; an opener that is not set does nothing.
#include <functional>

namespace mygame {

struct ControlPanelOpeners {
    std::function<void()> charPanel;
    std::function<void()> topRank;
    std::function<void()> worldMap;
};

} // namespace mygame
