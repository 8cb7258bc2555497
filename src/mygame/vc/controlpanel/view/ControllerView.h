#pragma once
// The controller bar at the bottom right of the game screen.
#include "mkit/display/MoSprite.h"
#include "mygame/model/user/vo/UserVo.h"
#include "mygame/vc/controlpanel/view/ControllerUI.h"
#include "mygame/vc/controlpanel/view/SoundControl.h"

namespace mygame {

class ControllerView : public mkit::MoSprite {
public:
    void initialize();
    // Name, "LV:", "RANK:", "金币:" and the experience towards the next level.
    void importUser(const UserVo& user);
    std::shared_ptr<ControllerUI> ui;
    std::shared_ptr<SoundControl> sound;
};

} // namespace mygame
