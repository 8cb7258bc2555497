#pragma once
// The map creation panel; its origin is the centre of its form.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/vc/map/view/CreateMapUI.h"

namespace mygame {

class CreateMapView : public common::AlphaPopPanel {
public:
    void initialize();
    std::shared_ptr<CreateMapUI> ui;
};

} // namespace mygame
