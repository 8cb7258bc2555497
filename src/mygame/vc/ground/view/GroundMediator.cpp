/*
 * Drives the ground view from map data and mouse input. A map update rebuilds the view, and only
 * when its picture has finished are the buttons and characters added, since their layout needs the
 * picture's size. Presses then follow mapMode_: in NORMAL they drag the ground, in POSITION the
 * release picks the user's new place. Both modes share one release listener on the stage and
 * setDeaf, which keeps characters and buttons from taking the mouse. Edge buttons ask before
 * entering a map or creating one.
 */
#include "mygame/vc/ground/view/GroundMediator.h"

#include "common/center/PopCenter.h"
#include "common/center/SoundCenter.h"
#include "common/view/FF.h"
#include "common/view/mouse/CursorDriver.h"
#include "engine/app/Context.h"
#include "engine/core/WeakCall.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/event/KeyEvent.h"
#include "mkit/utils/KeyCode.h"
#include "mkit/utils/Oncer.h"
#include "mygame/Setting.h"
#include "mygame/model/map/MapBgmMapper.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/PlayMusic.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/events/GroundEvent.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/ground/view/MapButton.h"

#include <algorithm>
#include <cmath>

namespace mygame {

void GroundMediator::inject(engine::app::Injector& in) {
    mapModel_ = in.get<MapModel>();
    userModel_ = in.get<UserModel>();
}

void GroundMediator::onRegister() {
    addViewListener(engine::MouseEvent::MOUSE_DOWN, engine::bind(this, &GroundMediator::onPress));
    addViewListener(GroundView::SHOWN, engine::bind(this, &GroundMediator::onShown));
    addContextListener<MapDataEvent>(MapDataEvent::MAP_UPDATE,
                                     engine::bind(this, &GroundMediator::onMapUpdate));
    addContextListener<UserDataEvent>(UserDataEvent::USER_UPDATA,
                                      engine::bind(this, &GroundMediator::onUserUpdate));
    addContextListener(GroundEvent::START_POSITION_MOVE,
                       engine::bind(this, &GroundMediator::onStartPosition));
    // The same bound method is handed to remove in onRemove, so the two calls must keep naming the
    // same method.
    if (mkit::StageDriver::stage())
        mkit::StageDriver::getInstance()->regist(
            engine::bind(this, &GroundMediator::keepCentreOnPicture));
    // Asked for last, so that the map listener is in place before an answer can come.
    mapModel_->getDataFromServer();
}

void GroundMediator::onRemove() {
    stopTimer();
    if (mkit::StageDriver::stage())
        mkit::StageDriver::getInstance()->remove(
            engine::bind(this, &GroundMediator::keepCentreOnPicture));
    // This listener sits on the stage rather than on the view, so a removal between press and
    // release has to take it off here.
    if (auto stage = mkit::StageDriver::stage(); stage && listeningRelease_)
        stage->removeEventListener(engine::MouseEvent::MOUSE_UP,
                                   engine::bind(this, &GroundMediator::onRelease));
    if (key_)
        key_->dispose();
    if (auto v = view<GroundView>())
        common::CursorDriver::getInstance()->remove(v);
}

void GroundMediator::onMapUpdate(MapDataEvent& e) {
    auto v = view<GroundView>();
    auto map = e.mapVo();
    if (!v || !map)
        return;
    // Set before importMap, which starts the load and whose completion uses up this callback. The
    // weak call does nothing if the mediator is gone by then.
    v->onBgLoaded = engine::weakCall(this, &GroundMediator::onBgLoaded);
    // importMap disposes the container holding the old buttons. These stay null until onBgLoaded
    // builds the new ones, so code using them must allow for that.
    btnUp = btnDown = btnLeft = btnRight = mapButton = nullptr;
    v->importMap(map);
    std::string music = MapBgmMapper::getNameByType(map->bgm);
    if (v->visible()) {
        heldMusic_.clear();
        playMusic(music);
    } else {
        // A newer map arriving while the view is still hidden replaces the held name, so only the
        // latest one plays when the ground shows.
        heldMusic_ = music;
    }
}

void GroundMediator::onShown(engine::Event&) {
    if (heldMusic_.empty())
        return;
    playMusic(heldMusic_);
    // Emptied after use, so a further SHOWN does not start the music again.
    heldMusic_.clear();
}

void GroundMediator::onBgLoaded() {
    auto v = view<GroundView>();
    auto stage = mkit::StageDriver::stage();
    if (!v || !v->mapVo)
        return;
    auto& map = *v->mapVo;
    double W = v->bg->width(), H = v->bg->height();
    mapModel_->setCurMapSize(static_cast<int>(W), static_cast<int>(H));
    // Centred while the character and button containers are still empty, so the view's size is
    // that of the picture.
    if (stage)
        v->setPosition((stage->stageWidth() - v->width()) / 2,
                       (stage->stageHeight() - v->height()) / 2);

    auto button = [&](const std::string& site) {
        // getMap may yield no map for a site; the button then gets a null mapVo, which onMapButton
        // takes as an offer to create one.
        auto b = engine::make<MapButton>(mapModel_->getMap(site), site);
        v->btnContainer->addChild(b);
        b->onClick(engine::bind(this, &GroundMediator::onMapButton));
        return b;
    };
    btnDown = button(map.downSite());
    btnUp = button(map.upSite());
    btnLeft = button(map.leftSite());
    btnRight = button(map.rightSite());
    // Buttons are placed against the picture's size, not the stage's: with a picture 1000 wide, an
    // upper button 80 wide goes to x 460.
    btnUp->setPosition((W - btnUp->width()) / 2, 0);
    btnLeft->setPosition(0, (H - btnLeft->height()) / 2);
    btnRight->setPosition(W - btnRight->width(), (H - btnRight->height()) / 2);
    btnDown->setPosition((W - btnDown->width()) / 2, H - btnDown->height());

    if (map.userList)
        for (auto& user : *map.userList)
            if (user)
                v->charContainer->addChild(engine::make<CharacterView>(user));
    // importMap made fresh containers that take the mouse again, so a position move still in
    // progress has to silence them anew.
    if (mapMode_ == POSITION)
        setDeaf(true);
    requestSort();
}

void GroundMediator::keepCentreOnPicture() {
    auto v = view<GroundView>();
    auto stage = mkit::StageDriver::stage();
    if (!v || !stage || !v->bgContainer)
        return;
    double W = v->bgContainer->width(), H = v->bgContainer->height();
    if (W <= 0 || H <= 0)
        return; // no picture yet: its completion centres the view
    double cx = stage->stageWidth() / 2.0, cy = stage->stageHeight() / 2.0;
    // The view's x may run from cx - W to cx, which keeps the stage centre over the picture. With
    // a stage 1000 wide and a picture 1500 wide that is -1000 to 500, so a view at 620 moves to
    // 500 and one at 200 stays.
    double x = std::clamp(v->x(), cx - W, cx), y = std::clamp(v->y(), cy - H, cy);
    if (x != v->x() || y != v->y())
        v->setPosition(x, y);
}

void GroundMediator::requestSort() {
    mkit::Oncer::lastRun(engine::bind(this, &GroundMediator::sortDepth));
}

void GroundMediator::sortDepth() {
    if (auto v = view<GroundView>())
        v->sortDepth();
}

void GroundMediator::onUserUpdate(UserDataEvent&) {
    requestSort();
}

// Acts on the children of two containers only. The view itself must go on hearing presses, since
// position mode picks its point while deaf.
void GroundMediator::setDeaf(bool deaf) {
    auto v = view<GroundView>();
    if (!v)
        return;
    if (v->charContainer)
        v->charContainer->setMouseChildren(!deaf);
    if (v->btnContainer)
        v->btnContainer->setMouseChildren(!deaf);
}

void GroundMediator::stopTimer() {
    if (timing_)
        engine::Loop::current().clearTimer(timer_);
    timing_ = false;
}

void GroundMediator::onPress(engine::Event&) {
    auto v = view<GroundView>();
    auto stage = mkit::StageDriver::stage();
    if (!v || !stage)
        return;
    if (mapMode_ == NORMAL && v->bgContainer) {
        double W = v->bgContainer->width(), H = v->bgContainer->height();
        double cx = stage->stageWidth() / 2.0, cy = stage->stageHeight() / 2.0;
        // The drag limits are the same as in keepCentreOnPicture: x from cx - W to cx and y from
        // cy - H to cy.
        v->startMoveDrag(false, engine::Rectangle{cx - W, cy - H, W, H});
        stopTimer();
        // A release within PRESS_MS stops this timer, so the characters and buttons still get
        // their click. After 300 ms the press counts as a drag.
        timer_ = engine::Loop::current().setTimeout(
            PRESS_MS, engine::weakCall(this, &GroundMediator::onPressTimer), "groundPress");
        timing_ = true;
    }
    // In both modes the release is heard on the stage, so it arrives even when the mouse has left
    // the view. The flag keeps a second press from adding the listener twice.
    if (!listeningRelease_) {
        stage->addEventListener(engine::MouseEvent::MOUSE_UP,
                                engine::bind(this, &GroundMediator::onRelease));
        listeningRelease_ = true;
    }
}

void GroundMediator::onPressTimer() {
    // The timer has fired, so stopTimer must not clear its id any more.
    timing_ = false;
    // A long press is a drag: ending it over a character or a button is no click on it.
    setDeaf(true);
}

void GroundMediator::onRelease(engine::Event&) {
    auto v = view<GroundView>();
    if (auto stage = mkit::StageDriver::stage())
        stage->removeEventListener(engine::MouseEvent::MOUSE_UP,
                                   engine::bind(this, &GroundMediator::onRelease));
    listeningRelease_ = false;
    if (!v)
        return;
    if (mapMode_ == POSITION) {
        if (auto stage = mkit::StageDriver::stage(); stage && v->bgContainer) {
            auto p = v->bgContainer->globalToLocal({stage->stageMouseX(), stage->stageMouseY()});
            // floor rounds towards the lower pixel on both sides of zero, where a bare cast would
            // turn -0.5 into 0 instead of -1.
            userModel_->movePosition(static_cast<int>(std::floor(p.x)),
                                     static_cast<int>(std::floor(p.y)));
        }
        cancelPosition();
        return;
    }
    v->stopMoveDrag();
    stopTimer();
    setDeaf(false);
}

void GroundMediator::onStartPosition(engine::Event&) {
    auto v = view<GroundView>();
    // A repeated request during a position move is dropped, so the key listener and the cursor are
    // registered once per move.
    if (!v || mapMode_ == POSITION)
        return;
    setDeaf(true);
    // The key object is made on the first move and kept for later ones; cancelPosition takes off
    // only its listener.
    if (!key_)
        key_ = std::make_shared<mkit::Key>(mkit::KeyCode::ESC);
    key_->addEventListener(mkit::KeyEvent::KEY_UP, engine::bind(this, &GroundMediator::onEsc));
    // Without the cursor skin the mode still starts, just with the usual pointer.
    if (auto cursor = common::FF::getMC("skin.mouse.Position"))
        common::CursorDriver::getInstance()->regist(v, cursor, true);
    mapMode_ = POSITION;
}

void GroundMediator::onEsc(engine::Event&) {
    if (mapMode_ == POSITION)
        cancelPosition();
}

// The common way out of position mode, for a chosen point as well as for Esc. It undoes what
// onStartPosition set up: the deafness, the Esc listener and the cursor.
void GroundMediator::cancelPosition() {
    setDeaf(false);
    if (key_)
        key_->removeEventListener(mkit::KeyEvent::KEY_UP,
                                  engine::bind(this, &GroundMediator::onEsc));
    if (auto v = view<GroundView>())
        common::CursorDriver::getInstance()->remove(v);
    mapMode_ = NORMAL;
}

void GroundMediator::onMapButton(engine::Event& e) {
    auto* target = dynamic_cast<MapButton*>(e.currentTarget());
    if (!target)
        return;
    for (auto* b : {&btnUp, &btnDown, &btnLeft, &btnRight})
        if (b->get() == target)
            mapButton = *b;
    if (!mapButton)
        return;
    std::string site = mapButton->targetSite;
    if (!mapButton->mapVo) {
        int cost = Setting::mapCreateCost;
        auto& me = userModel_->me();
        // Having exactly the cost is enough: with a cost of 50, 50 points lead to the question and
        // 49 to the notice. A missing user record also gets the notice.
        if (!me || me->mapPoint < cost) {
            common::PopCenter::POP(engine::make<YesView>(
                "提示", "需要消耗 " + std::to_string(cost) + " 金币，金币数量不足。"));
            return;
        }
        auto bus = context().eventDispatcher();
        common::PopCenter::POP(engine::make<YesNoView>(
            "提示", "需要消耗 " + std::to_string(cost) + " 金币，是否创建地图: " + site,
            [bus, site] {
                MapEvent create(MapEvent::START_CREATE_MAP, site);
                bus->dispatchEvent(create);
            }));
        return;
    }
    // Held weakly, so an open question does not keep the user model alive; if the model is gone, a
    // yes does nothing.
    std::weak_ptr<UserModel> users = userModel_;
    common::PopCenter::POP(engine::make<YesNoView>("提示", "是否进入地图：" + site, [users, site] {
        if (auto m = users.lock())
            m->moveSite(site);
    }));
}

} // namespace mygame
