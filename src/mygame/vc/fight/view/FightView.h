#pragma once
// The fight panel: plays one fight result back; its origin is the centre of its window.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/model/fight/vo/FightVo.h"
#include "mygame/vc/fight/view/FightUI.h"

namespace mygame {

class FightView : public common::AlphaPopPanel {
public:
    explicit FightView(std::shared_ptr<FightVo> fightVo) : fightVo(std::move(fightVo)) {}
    void initialize();

    std::shared_ptr<FightVo> fightVo;
    std::shared_ptr<FightUI> ui;
};

} // namespace mygame
