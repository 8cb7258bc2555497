/*
 * Fills one fighter's card in two stages: importUser() sets it up before the first turn, and
 * importExp() reveals the gain on the winner's card at the end. Each part is checked before use,
 * so a card that lacks one still shows the rest.
 */
#include "mygame/vc/fight/view/card/FightCardUI.h"

#include "common/effect/effects/AlphaEffect.h"

namespace mygame {

void FightCardUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_TEXT(t, FightCardUI, text_level, mkit::TextKind::Label, true);
    MKIT_TEXT(t, FightCardUI, text_rank, mkit::TextKind::Label, true);
    MKIT_TEXT(t, FightCardUI, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, FightCardUI, text_exp, mkit::TextKind::Label, true);
    MKIT_PART(t, FightCardUI, bar_hp, true);
    MKIT_PART(t, FightCardUI, container_img, true);
}

void FightCardUI::importUser(const UserVo& user) {
    if (text_level)
        text_level->setText("LV:" + std::to_string(user.level));
    if (text_rank)
        text_rank->setText(user.type == UserVo::TYPE_PLAYER ? "RANK:" + std::to_string(user.rank)
                                                            : std::string("NPC"));
    if (text_name)
        text_name->setText(user.name);
    // hp() serves as both value and maximum, so the bar starts full whatever hpCur holds.
    if (bar_hp)
        bar_hp->setValue(user.hp(), user.hp(), 0, false);
    if (container_img)
        container_img->loadNetBitImg(user.img, true, true, 1, false);
    if (text_exp)
        text_exp->setVisible(false);
}

void FightCardUI::importExp(int exp) {
    if (!text_exp)
        return;
    text_exp->setText("EXP+" + std::to_string(exp));
    text_exp->setVisible(true);
    // Alpha goes to 0 before the effect starts, or the text would appear at full strength first.
    text_exp->setAlpha(0);
    std::make_shared<common::AlphaEffect>(900, 1)->startEffect(text_exp);
}

} // namespace mygame
