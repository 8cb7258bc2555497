#pragma once
// The action cool-down clock at the top right: shown only while a cool-down runs.
#include "mkit/display/MoSprite.h"
#include "mygame/vc/controlpanel/view/CdTimeUI.h"

namespace mygame {

class CdTimeView : public mkit::MoSprite {
public:
    void initialize();
    // Seconds left: shown when above 0, hidden otherwise.
    void importLeftTime(int seconds);
    std::shared_ptr<CdTimeUI> ui;
};

} // namespace mygame
