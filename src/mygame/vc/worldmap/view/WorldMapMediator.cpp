/*
 * Fills an opened world map panel from the map model. Registration stores the view, draws the
 * known sites and writes their count; removal releases the centring hold. The drawing is built in
 * its own sprite, with site 0,0 at its origin, and then placed and scaled as a whole in the
 * window's area.
 */
#include "mygame/vc/worldmap/view/WorldMapMediator.h"

#include "common/view/FF.h"
#include "engine/display/Sprite.h"
#include "mkit/display/BitMovieClip.h"
#include "mkit/utils/Drawer.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/vc/worldmap/view/MapBlock.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"

namespace mygame {

void WorldMapMediator::inject(engine::app::Injector& in) {
    mapModel_ = in.get<MapModel>();
}

void WorldMapMediator::onRegister() {
    auto view = this->view<WorldMapView>();
    if (!view || !view->ui)
        return;
    view_ = view;
    if (view->ui->btn_yes)
        view->ui->btn_yes->onClick(engine::bind(this, &WorldMapMediator::onYes));
    // Must follow the assignment of view_, which draw locks and uses without a null check.
    draw();
    if (view->ui->text_total)
        view->ui->text_total->setText("共 " + std::to_string(mapModel_->getMapNum()) + " 张地图");
    centre_.hold(view);
}

void WorldMapMediator::onRemove() {
    centre_.release();
}

void WorldMapMediator::onYes(engine::Event&) {
    if (auto view = view_.lock())
        view->showOut();
}

void WorldMapMediator::draw() {
    auto view = view_.lock();
    auto area = view->ui->container_map;
    drawing_ = engine::make<engine::Sprite>();
    drawing_->setName("drawing");
    auto cur = mapModel_->curMap();
    for (const auto& [site, map] : mapModel_->mapDic()) {
        auto block = engine::make<MapBlock>(map);
        block->setName("block_" + site);
        // Measured before the here-mark is added, so the mark cannot shift the block.
        double bw = block->width(), bh = block->height();
        // Half the block's size is taken off so that its middle falls on the grid point: for site
        // 2,-1 and a 30 by 30 block, the corner is at 51, -48 and the middle at 66, -33.
        block->setPosition(-bw / 2 + GRID * map->x, -bh / 2 + GRID * map->y);
        drawing_->addChild(block);
        if (cur && site == cur->site()) {
            if (auto here = common::FF::getBMC(HERE, 16)) {
                here->setName("here");
                here->setMouseEnabled(false);
                here->setMouseChildren(false);
                // In the block's coordinates this is just short of its middle: 14.5, 14 for a 30
                // by 30 block.
                here->setPosition(bw / 2 - 0.5, bh / 2 - 1);
                block->addChild(here);
            }
        }
    }
    if (!area)
        return;
    // The area is measured before the drawing goes in, since a wide world could otherwise enlarge
    // the box it has to fit.
    double w = area->width(), h = area->height();
    area->addChild(drawing_);
    drawing_->setPosition(w / 2, h / 2);
    mkit::Drawer::scaleInBox(*drawing_, w, h);
}

} // namespace mygame
