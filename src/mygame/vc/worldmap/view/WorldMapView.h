#pragma once
// The world map panel; its origin is the centre of its window.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/vc/worldmap/view/WorldMapUI.h"

namespace mygame {

class WorldMapView : public common::AlphaPopPanel {
public:
    void initialize();
    std::shared_ptr<WorldMapUI> ui;
};

} // namespace mygame
