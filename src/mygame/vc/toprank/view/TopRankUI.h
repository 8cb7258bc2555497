#pragma once
// The top rank window ("skin.toprank.TopRank"): the list, the loading clip and the OK button.
#include "engine/display/Clip.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"
#include "mygame/vc/toprank/view/RankList.h"

namespace mygame {

class TopRankUI : public mkit::UIComponent {
    MKIT_COMPONENT(TopRankUI)
public:
    static constexpr const char* SYMBOL = "skin.toprank.TopRank";
    using UIComponent::UIComponent;

    std::shared_ptr<RankList> list_rank;
    std::shared_ptr<engine::Clip> mc_loading;
    std::shared_ptr<FloatButton> btn_yes;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
