#pragma once
// The one tip of the world map's blocks (pooled through SPP): a MapTipUI on the tip background,
// showing the MapVo it is given.
#include "common/view/tip/BaseTip.h"
#include "mkit/ui/controls/Mo9Grid.h"
#include "mygame/vc/worldmap/view/MapTipUI.h"

namespace mygame {

class MapTip : public common::BaseTip {
public:
    static constexpr const char* BACKGROUND = "skin.TipBackground";

    void importData(mkit::AnyValue data) override;
    const std::shared_ptr<MapTipUI>& ui() const { return ui_; }

private:
    void build();
    std::shared_ptr<mkit::Mo9Grid> bg_;
    std::shared_ptr<MapTipUI> ui_;
};

} // namespace mygame
