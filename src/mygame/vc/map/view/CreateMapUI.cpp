/*
 * Declares the skin parts the form binds, then, once the skin is complete, captions the two
 * buttons and loads the music switch.
 */
#include "mygame/vc/map/view/CreateMapUI.h"

namespace mygame {

void CreateMapUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_TEXT(t, CreateMapUI, text_name, mkit::TextKind::Input, true);
    MKIT_TEXT(t, CreateMapUI, text_info, mkit::TextKind::Input, true);
    MKIT_TEXT(t, CreateMapUI, text_img, mkit::TextKind::Input, true);
    MKIT_TEXT(t, CreateMapUI, text_site, mkit::TextKind::Label, true);
    MKIT_PART(t, CreateMapUI, switch_bgm, true);
    MKIT_PART(t, CreateMapUI, btn_create, true);
    MKIT_PART(t, CreateMapUI, btn_cancel, true);
}

void CreateMapUI::onSkinComplete() {
    // Each part is tested before use, so a part that is null is left alone instead of crashing the
    // form.
    if (btn_create)
        btn_create->setText("创建");
    if (btn_cancel)
        btn_cancel->setText("取消");
    if (switch_bgm) {
        // The values go in before the selection, which picks among them.
        switch_bgm->setValues({0, 1, 2, 3});
        switch_bgm->selectFlag(1);
    }
}

} // namespace mygame
