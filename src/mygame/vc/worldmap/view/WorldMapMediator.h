#pragma once
// Draws every known site as a block on a grid of 33 pixels per site, site 0,0 at the centre of
// the drawing area, y growing downwards; the site the player stands on carries the here-mark.
// A world larger than the area is scaled down to fit, never up. Drawn once per opening.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/ui/StageCentre.h"

#include <memory>

namespace engine {
class Sprite;
}

namespace mygame {

class WorldMapView;
class MapModel;

class WorldMapMediator : public engine::app::Mediator {
public:
    static constexpr double GRID = 33;
    static constexpr const char* HERE = "skin.worldmap.MapHere";

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    // The drawing of the last opening (the container of the blocks).
    const std::shared_ptr<engine::Sprite>& drawing() const { return drawing_; }

private:
    void draw();
    void onYes(engine::Event&);

    std::weak_ptr<WorldMapView> view_;
    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<engine::Sprite> drawing_;
    StageCentre centre_;
};

} // namespace mygame
