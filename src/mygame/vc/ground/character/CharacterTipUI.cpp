/*
 * Fills the tip's text parts from the UserVo handed over as component data. onDataUpdate stores
 * the record in user and writes the fixed texts once, while tick rewrites only the protection
 * seconds, called by the SecondDriver for as long as the tip is on the stage. Parts are tested for
 * null before use, so a skin lacking one still works.
 */
#include "mygame/vc/ground/character/CharacterTipUI.h"

#include "engine/text/HtmlText.h"

#include "common/view/FF.h"
#include "mkit/driver/SecondDriver.h"

namespace mygame {

void CharacterTipUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, CharacterTipUI, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharacterTipUI, text_level, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharacterTipUI, text_rank, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharacterTipUI, text_safeCd, mkit::TextKind::Label, true);
    MKIT_PART(t, CharacterTipUI, text_info, true);
}

CharacterTipUI::CharacterTipUI() : UIComponent(common::FF::getMC(SKIN)) {}

void CharacterTipUI::onSkinComplete() {
    if (text_info)
        text_info->centerP = false;
}

void CharacterTipUI::onDataUpdate() {
    auto* u = data().as<std::shared_ptr<UserVo>>();
    // Data that yields no UserVo pointer sets user to null, and tick then shows 0.
    user = u ? *u : nullptr;
    if (!user)
        return;
    if (text_name)
        text_name->setText(user->name);
    if (text_level)
        text_level->setText("LV:" + std::to_string(user->level));
    if (text_rank)
        text_rank->setText(user->type == UserVo::TYPE_PLAYER ? "RANK:" + std::to_string(user->rank)
                                                             : std::string("NPC"));
    // Escaped because the text is read as HTML: a typed "<b>" must appear as those characters, not
    // as bold.
    if (text_info)
        text_info->setText(engine::escapeHtml(user->info));
    // Called directly so the seconds are right at once, without waiting for the driver's next
    // call.
    tick();
}

void CharacterTipUI::tick() {
    if (text_safeCd)
        text_safeCd->setText(std::to_string(user ? user->leftSafeCd() : 0));
}

void CharacterTipUI::onAddToStage() {
    mkit::SecondDriver::getInstance()->regist(engine::bind(this, &CharacterTipUI::tick));
}

void CharacterTipUI::onRemoveFromStage() {
    mkit::SecondDriver::getInstance()->remove(engine::bind(this, &CharacterTipUI::tick));
}

} // namespace mygame
