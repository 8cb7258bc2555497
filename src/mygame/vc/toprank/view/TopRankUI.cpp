#include "mygame/vc/toprank/view/TopRankUI.h"

namespace mygame {

void TopRankUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_PART(t, TopRankUI, list_rank, true);
    MKIT_PART(t, TopRankUI, mc_loading, true);
    MKIT_PART(t, TopRankUI, btn_yes, true);
}

void TopRankUI::onSkinComplete() {
    if (btn_yes)
        btn_yes->setText("确定");
    // Waiting: no slot is shown until the ranking arrives.
    if (list_rank)
        list_rank->setDatas({});
}

} // namespace mygame
