#include "mygame/vc/controlpanel/view/ControllerView.h"

namespace mygame {

void ControllerView::initialize() {
    setName("ControllerView");
    ui = engine::make<ControllerUI>();
    addChild(ui);
    // The sound control sits in the free top right corner of the name plate.
    sound = engine::make<SoundControl>();
    sound->setPosition(180, 14);
    addChild(sound);
}

void ControllerView::importUser(const UserVo& user) {
    if (ui->text_level)
        ui->text_level->setText("LV:" + std::to_string(user.level));
    if (ui->text_name)
        ui->text_name->setText(user.name);
    if (ui->text_rank)
        ui->text_rank->setText("RANK:" + std::to_string(user.rank));
    if (ui->text_mapPoint)
        ui->text_mapPoint->setText("金币:" + std::to_string(user.mapPoint));
    if (ui->bar_exp)
        ui->bar_exp->setValue(user.exp, user.expLevelUp());
}

} // namespace mygame
