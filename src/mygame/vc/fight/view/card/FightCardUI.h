#pragma once
// One fighter's card in the fight panel: level, rank, name, the hit-point bar, the portrait and
// the experience gained, which stays hidden until the fight has ended.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/containers/MoImgContainer.h"
#include "mkit/ui/controls/MoBar.h"
#include "mygame/model/user/vo/UserVo.h"

namespace mygame {

class FightCardUI : public mkit::UIComponent {
    MKIT_COMPONENT(FightCardUI)
public:
    using UIComponent::UIComponent;

    std::shared_ptr<engine::TextField> text_level, text_rank, text_name, text_exp;
    std::shared_ptr<mkit::MoBar> bar_hp;
    std::shared_ptr<mkit::MoImgContainer> container_img;

    // "LV:" level, "RANK:" rank for a player or "NPC", the name, a full bar and the portrait.
    void importUser(const UserVo& user);
    // "EXP+" exp, fading in over 0.9 s.
    void importExp(int exp);
};

} // namespace mygame
