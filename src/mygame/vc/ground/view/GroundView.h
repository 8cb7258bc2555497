#pragma once
// The ground: the current site's picture at the bottom, the characters standing there above it
// and the four edge buttons on top, all in the picture's pixel coordinates.
#include "mkit/display/MoSprite.h"
#include "mkit/display/NetImg.h"
#include "mygame/model/map/vo/MapVo.h"

#include <functional>
#include <memory>

namespace mygame {

class GroundView : public mkit::MoSprite {
public:
    GroundView();

    // Replaces everything shown by the given map; onBgLoaded runs once its picture is in (or
    // has failed and shows the error mark).
    void importMap(const std::shared_ptr<MapVo>& mapVo);

    std::shared_ptr<mkit::MoSprite> bgContainer, charContainer, btnContainer;
    std::shared_ptr<mkit::NetImg> bg;
    std::shared_ptr<MapVo> mapVo;
    std::function<void()> onBgLoaded;

private:
    void onBgComplete(engine::Event&);
};

} // namespace mygame
