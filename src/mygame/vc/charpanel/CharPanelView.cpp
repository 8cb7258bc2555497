#include "mygame/vc/charpanel/CharPanelView.h"

#include "common/view/FF.h"
#include "mkit/utils/Filter.h"

namespace mygame {

void CharPanelView::initialize() {
    ui = engine::make<CharPanelUI>(common::FF::getMC(CharPanelUI::SYMBOL));
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

void CharPanelView::importUser(const UserVo& user) {
    auto set = [](const std::shared_ptr<engine::TextField>& field, const std::string& text) {
        if (field)
            field->setText(text);
    };
    set(ui->text_name, user.name);
    set(ui->text_level, std::to_string(user.level));
    set(ui->text_rank, std::to_string(user.rank));
    set(ui->text_point, std::to_string(user.point));
    set(ui->text_ad, std::to_string(user.ad));
    set(ui->text_ap, std::to_string(user.ap));
    set(ui->text_def, std::to_string(user.def));
    set(ui->text_dex, std::to_string(user.dex));
    set(ui->text_info, user.info);
    set(ui->text_hp, std::to_string(user.hp()));
    for (const auto& s : ui->steppers())
        s->setValue(0);
    if (ui->bar_exp)
        ui->bar_exp->setValue(user.exp, user.expLevelUp());
    if (ui->container_img)
        ui->container_img->loadNetBitImg(user.img, true, true, 3, false);
    if (ui->btn_levelUp) {
        mkit::Filter::clean(*ui->btn_levelUp);
        if (user.exp >= user.expLevelUp())
            mkit::Filter::lightBorder(*ui->btn_levelUp, 0xFFFF00, 6);
    }
}

} // namespace mygame
