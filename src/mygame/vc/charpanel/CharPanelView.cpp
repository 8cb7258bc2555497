/*
 * Builds the character panel around its skin, attaches the hover hints and writes a user's record
 * into the parts. initialize creates ui, and importUser uses ui without a null check, so
 * initialize has to come first. Parts the skin lacks are skipped one by one, and the rest of the
 * panel still works.
 */
#include "mygame/vc/charpanel/CharPanelView.h"

#include "common/view/FF.h"
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDriver.h"
#include "engine/display/Sprite.h"
#include "mkit/utils/Filter.h"
#include "mkit/utils/core/SingletonPool.h"

namespace mygame {

namespace {

// An icon that takes no mouse input of its own (a plain bitmap of the skin) gets a container in
// its place, so that the pointer over it can raise its hint.
std::shared_ptr<engine::DisplayObject>
hintTarget(const std::shared_ptr<engine::DisplayObject>& icon) {
    // A null icon comes back as null, which the caller skips. An interactive icon can raise the
    // hint itself and needs no container.
    if (!icon || dynamic_cast<engine::InteractiveObject*>(icon.get()))
        return icon;
    auto* parent = icon->parent();
    if (!parent)
        return icon;
    auto box = engine::make<engine::Sprite>();
    box->setName(icon->name());
    box->setPosition(icon->x(), icon->y());
    // The index is read while the icon is still in its parent, so the container takes over the
    // icon's layer. An icon at (40, 60) on index 3 gives a container at (40, 60) on index 3 with
    // the icon at (0, 0) inside, and the picture does not move.
    int at = parent->getChildIndex(icon.get());
    parent->addChildAt(box, at);
    icon->setPosition(0, 0);
    box->addChild(icon);
    return box;
}

} // namespace

void CharPanelView::initialize() {
    ui = engine::make<CharPanelUI>(common::FF::getMC(CharPanelUI::SYMBOL));
    // Puts the window's centre on this view's origin: a skin of 400 by 300 goes to (-200, -150).
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
    // The attribute hints follow the mouse on the icons; the save hint stands beside its button.
    auto tips = common::TipDriver::getInstance();
    // One tip object serves every hint here; the text is given with each registration.
    auto tip = mkit::SPP::get<common::TextTip>();
    const std::pair<std::shared_ptr<engine::DisplayObject>, const char*> hints[] = {
        {ui->img_ad, "影响物理伤害"},
        {ui->img_ap, "影响法术伤害"},
        {ui->img_def, "影响防御和生命值"},
        {ui->img_dex, "影响物理暴击率和法术浮动率"},
        {ui->img_hp, "生命值,受防御和少量敏捷影响"},
    };
    // After a wrap the ui field still points to the icon, now at (0, 0) inside the container, so
    // code that wants to move the icon on the panel has to move its parent.
    for (const auto& [icon, text] : hints)
        if (auto target = hintTarget(icon))
            tips->regist(target, tip, std::string(text), common::TipDirectionType::LEFT);
    if (ui->btn_addPoint)
        tips->regist(ui->btn_addPoint, tip, std::string("保存当前的加点"),
                     common::TipDirectionType::RIGHT, true, false);
}

// Also overwrites text_info, so a self-description being typed is replaced by the record's when a
// new record comes in.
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
    // The record's own numbers are now on show, so points placed on the steppers before it must
    // not count again.
    for (const auto& s : ui->steppers())
        s->setValue(0);
    if (ui->bar_exp)
        ui->bar_exp->setValue(user.exp, user.expLevelUp());
    if (ui->container_img)
        ui->container_img->loadNetBitImg(user.img, true, true, 3, false);
    if (ui->btn_levelUp) {
        // Cleaned first because the same button is reused for later records: with 120 of 100
        // experience it glows, and a following record with 20 of 150 must leave it plain.
        mkit::Filter::clean(*ui->btn_levelUp);
        if (user.exp >= user.expLevelUp())
            mkit::Filter::lightBorder(*ui->btn_levelUp, 0xFFFF00, 6);
    }
}

} // namespace mygame
