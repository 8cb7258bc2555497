#pragma once
// The controller bar's look ("skin.ground.Controller"): the player's name, level, rank, gold,
// experience bar and the five command buttons (their captions are the skin's).
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoBar.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class ControllerUI : public mkit::UIComponent {
    MKIT_COMPONENT(ControllerUI)
public:
    static constexpr const char* SKIN = "skin.ground.Controller";
    ControllerUI();

    std::shared_ptr<engine::TextField> text_name, text_level, text_rank, text_mapPoint;
    std::shared_ptr<mkit::MoBar> bar_exp;
    std::shared_ptr<FloatButton> btn_char, btn_move, btn_refresh, btn_rank, btn_map;
};

} // namespace mygame
