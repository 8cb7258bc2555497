/*
 * Connects the controller bar to the models and to the panels it opens. Clicks go three ways: to a
 * function in the shared ControlPanelOpeners, to the map model, or out as a context event. In the
 * other direction, user updates refresh the bar and the glow of the character button, and the
 * stage driver keeps the bar in its corner.
 */
#include "mygame/vc/controlpanel/view/ControllerMediator.h"

#include "engine/app/Context.h"
#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/Filter.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/events/ControlPanelOpeners.h"
#include "mygame/vc/events/GroundEvent.h"

namespace mygame {

void ControllerMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
    mapModel_ = in.get<MapModel>();
    // May be null, so the handlers test it. The object is shared, so a function set in it after
    // this point is still found at the click.
    openers_ = in.getOrNull<ControlPanelOpeners>();
}

void ControllerMediator::onRegister() {
    auto v = view<ControllerView>();
    auto& ui = *v->ui;
    // Skips a button the skin does not have, so the other buttons still get their handlers.
    auto click = [](const std::shared_ptr<FloatButton>& b, engine::EventDispatcher::Listener fn) {
        if (b)
            b->onClick(std::move(fn));
    };
    click(ui.btn_char, engine::bind(this, &ControllerMediator::onChar));
    click(ui.btn_move, engine::bind(this, &ControllerMediator::onMove));
    click(ui.btn_refresh, engine::bind(this, &ControllerMediator::onRefresh));
    click(ui.btn_rank, engine::bind(this, &ControllerMediator::onRank));
    click(ui.btn_map, engine::bind(this, &ControllerMediator::onMap));
    addContextListener<UserDataEvent>(UserDataEvent::USER_UPDATA,
                                      engine::bind(this, &ControllerMediator::onUserUpdate));
    // Fills the bar with a record that is already there; the listener above covers later changes.
    if (auto& me = userModel_->me())
        v->importUser(*me);
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &ControllerMediator::place));
}

void ControllerMediator::onRemove() {
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &ControllerMediator::place));
}

void ControllerMediator::place() {
    auto v = view<ControllerView>();
    auto stage = mkit::StageDriver::stage();
    if (!v || !stage)
        return;
    // The offsets push the bar slightly over the edges: on a stage of 1000 by 600, a bar of 300 by
    // 100 goes to (703.9, 501.9), so it reaches 3.9 past the right edge and 1.9 past the bottom.
    v->setPosition(stage->stageWidth() - v->width() - 0.1 + 4,
                   stage->stageHeight() - v->height() - 0.1 + 2);
}

void ControllerMediator::onUserUpdate(UserDataEvent& e) {
    auto v = view<ControllerView>();
    auto user = e.user();
    auto& me = userModel_->me();
    // The event can carry another player's record, so the ids are compared and other players'
    // updates leave the bar alone.
    if (!v || !user || !me || user->user_id != me->user_id)
        return;
    v->importUser(*me);
    if (!v->ui->btn_char)
        return;
    auto& button = *v->ui->btn_char;
    // Removes the glow of an earlier update, which would otherwise stay on after the experience
    // has been spent.
    mkit::Filter::clean(button);
    // The glow says that a level-up is possible.
    if (user->exp >= user->expLevelUp())
        mkit::Filter::lightBorder(button, 0xFFFF00, 6);
}

// Does nothing until a start-up command has set charPanel; the test also avoids calling an empty
// std::function, which would throw.
void ControllerMediator::onChar(engine::Event&) {
    if (openers_ && openers_->charPanel)
        openers_->charPanel();
}

// The bar does not know who handles the move; it just announces the wish on the context's
// dispatcher.
void ControllerMediator::onMove(engine::Event&) {
    GroundEvent e(GroundEvent::START_POSITION_MOVE);
    context().eventDispatcher()->dispatchEvent(e);
}

void ControllerMediator::onRefresh(engine::Event&) {
    mapModel_->refreshMap();
}

void ControllerMediator::onRank(engine::Event&) {
    if (openers_ && openers_->topRank)
        openers_->topRank();
}

void ControllerMediator::onMap(engine::Event&) {
    // The world map opens only when a current map is loaded, a condition the other two openers do
    // not have.
    if (mapModel_->curMap() && openers_ && openers_->worldMap)
        openers_->worldMap();
}

} // namespace mygame
