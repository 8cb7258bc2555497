/*
 * Binds the character panel's skin to typed fields and writes the button captions once the skin is
 * complete. A part can be null after binding, so the methods here test a field before using it,
 * and code that reads the fields elsewhere has to do the same.
 */
#include "mygame/vc/charpanel/CharPanelUI.h"

namespace mygame {

void CharPanelUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_TEXT(t, CharPanelUI, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_level, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_rank, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_point, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_ad, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_ap, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_def, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_dex, mkit::TextKind::Label, true);
    MKIT_TEXT(t, CharPanelUI, text_hp, mkit::TextKind::Label, true);
    // The one text the player can edit, over several lines; the other texts are plain labels.
    MKIT_TEXT(t, CharPanelUI, text_info, mkit::TextKind::Input | mkit::TextKind::Multiline, true);
    MKIT_PART(t, CharPanelUI, stepper_ad, true);
    MKIT_PART(t, CharPanelUI, stepper_ap, true);
    MKIT_PART(t, CharPanelUI, stepper_def, true);
    MKIT_PART(t, CharPanelUI, stepper_dex, true);
    MKIT_PART(t, CharPanelUI, bar_exp, true);
    MKIT_PART(t, CharPanelUI, container_img, true);
    MKIT_PART(t, CharPanelUI, btn_close, true);
    MKIT_PART(t, CharPanelUI, btn_levelUp, true);
    MKIT_PART(t, CharPanelUI, btn_addPoint, true);
    MKIT_PART(t, CharPanelUI, btn_saveInfo, true);
    MKIT_PART(t, CharPanelUI, img_ad);
    MKIT_PART(t, CharPanelUI, img_ap);
    MKIT_PART(t, CharPanelUI, img_def);
    MKIT_PART(t, CharPanelUI, img_dex);
    MKIT_PART(t, CharPanelUI, img_hp);
}

// A missing stepper is left out and not returned as null, so a position in the result does not
// identify an attribute. With no stepper_def the result is ad, ap, dex, and index 2 is dex; use
// the named fields when the attribute matters.
std::vector<std::shared_ptr<mkit::MoNumStepper>> CharPanelUI::steppers() const {
    std::vector<std::shared_ptr<mkit::MoNumStepper>> all;
    for (const auto& s : {stepper_ad, stepper_ap, stepper_def, stepper_dex})
        if (s)
            all.push_back(s);
    return all;
}

void CharPanelUI::onSkinComplete() {
    if (btn_close)
        btn_close->setText("关闭");
    if (btn_levelUp)
        btn_levelUp->setText("升级");
    // The captions do not follow the field names: btn_addPoint reads "保存" and keeps the placed
    // points, while btn_saveInfo below reads "更新".
    if (btn_addPoint)
        btn_addPoint->setText("保存");
    if (btn_saveInfo)
        btn_saveInfo->setText("更新");
}

} // namespace mygame
