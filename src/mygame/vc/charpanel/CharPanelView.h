#pragma once
// The character panel: the player's own character, with the steppers that place free points,
// level-up and the self-description. Its origin is the centre of its window.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/model/user/vo/UserVo.h"
#include "mygame/vc/charpanel/CharPanelUI.h"

namespace mygame {

class CharPanelView : public common::AlphaPopPanel {
public:
    void initialize();

    // Every text, the steppers back to 0, the experience bar, the portrait and the glow of
    // "升级" when the experience is enough.
    void importUser(const UserVo& user);

    std::shared_ptr<CharPanelUI> ui;
};

} // namespace mygame
