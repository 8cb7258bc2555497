#pragma once
// The ground: the current site's picture at the bottom, the characters standing there above it
// and the four edge buttons on top, all in the picture's pixel coordinates.
#include "mkit/display/MoSprite.h"
#include "mkit/display/NetImg.h"
#include "mygame/model/map/vo/MapVo.h"

#include <functional>
#include <memory>
#include <vector>

namespace mygame {

class GroundView : public mkit::MoSprite {
public:
    // Dispatched by the view when it shows after having been built hidden.
    static constexpr const char* SHOWN = "groundShown";

    GroundView();

    // Shows a view built hidden behind another screen, and tells its listeners.
    void reveal();

    // Replaces everything shown by the given map; onBgLoaded runs once its picture is in (or
    // has failed and shows the error mark).
    void importMap(const std::shared_ptr<MapVo>& mapVo);

    // Re-stacks the characters by ascending y, so one standing lower is drawn in front; nothing
    // without characters. Children already in order are not touched.
    void sortDepth();

    std::shared_ptr<mkit::MoSprite> bgContainer, charContainer, btnContainer;
    std::shared_ptr<mkit::NetImg> bg;
    std::shared_ptr<MapVo> mapVo;
    std::function<void()> onBgLoaded;

private:
    std::vector<engine::DisplayContainer::Ptr> order_;
    void onBgComplete(engine::Event&);
};

} // namespace mygame
