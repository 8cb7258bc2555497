/*
 * Ties one character on the ground to its user record: it places the view, follows updates, moves
 * a beaten player, turns a click into a challenge and plays the departure. User events concern any
 * user, so the handlers compare user ids before acting. Once a removal has set leaving_, later
 * updates, fight results and clicks are ignored until the view is disposed.
 */
#include "mygame/vc/ground/character/CharacterMediator.h"

#include "common/center/PopCenter.h"
#include "common/effect/LinkEffect.h"
#include "common/effect/effects/AlphaEffect.h"
#include "common/effect/effects/ShakeEffect.h"
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDirectionType.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/core/WeakCall.h"
#include "engine/display/InputEvents.h"
#include "mkit/utils/Filter.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/Setting.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/Random.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/ground/character/CharacterTip.h"
#include "mygame/vc/ground/character/CharacterView.h"

#include <cmath>

namespace mygame {

void CharacterMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
    mapModel_ = in.get<MapModel>();
    fightModel_ = in.get<FightModel>();
}

// Compares ids, not pointers, since the view may hold another copy of the player's record. False
// while there is no local user.
bool CharacterMediator::mine() const {
    auto v = view<CharacterView>();
    auto& me = userModel_->me();
    return v && v->user && me && v->user->user_id == me->user_id;
}

// A player at level 5 and rank 12 reads "[LV:5] [RANK:12]" after the name; an NPC gets no rank.
std::string CharacterMediator::challengeText(const UserVo& user) {
    bool player = user.type == UserVo::TYPE_PLAYER;
    std::string rank = player ? "[RANK:" + std::to_string(user.rank) + "]" : "";
    return "你确定要挑战 " + std::string(player ? "玩家" : "NPC") + " " + user.name +
           "[LV:" + std::to_string(user.level) + "] " + rank + " 吗?";
}

// Leaves room for the widest portrait: with a map 1000 wide and a maximum of 100 the result lies
// between 0 and 900. Without a current map the width counts as 0, so the result is not above 0.
double CharacterMediator::randomX() const {
    auto& cur = mapModel_->curMap();
    return random01() * ((cur ? cur->width : 0) - Setting::imgMaxWidth);
}

double CharacterMediator::randomY() const {
    auto& cur = mapModel_->curMap();
    return random01() * ((cur ? cur->height : 0) - Setting::imgMaxHeight);
}

// The tip is handed the record itself, so this has to run again whenever the view switches to
// another record object. Needs a live view.
void CharacterMediator::registerTip() {
    auto v = view<CharacterView>();
    auto tips = common::TipDriver::getInstance();
    using common::TipDirectionType;
    if (mine())
        tips->regist(v, mkit::SPP::get<common::TextTip>(), std::string("你自己"),
                     TipDirectionType::LEFT_UP_HALF);
    else
        tips->regist(v, mkit::SPP::get<CharacterTip>(), v->user, TipDirectionType::LEFT_UP_HALF);
}

void CharacterMediator::onRegister() {
    auto v = view<CharacterView>();
    registerTip();
    // The player's own character gets no click listener, so it cannot be challenged.
    if (!mine())
        addViewListener(engine::MouseEvent::CLICK, engine::bind(this, &CharacterMediator::onClick));
    addViewListener(engine::MouseEvent::MOUSE_OVER, engine::bind(this, &CharacterMediator::onOver));
    addViewListener(engine::MouseEvent::MOUSE_OUT, engine::bind(this, &CharacterMediator::onOut));
    addContextListener<UserDataEvent>(UserDataEvent::USER_UPDATA,
                                      engine::bind(this, &CharacterMediator::onUserUpdate));
    addContextListener<UserDataEvent>(UserDataEvent::USER_REMOVE,
                                      engine::bind(this, &CharacterMediator::onUserRemove));
    addContextListener(FightDataEvent::FIGHT_MOVIE_COMPLETE,
                       engine::bind(this, &CharacterMediator::onFightMovieComplete));

    auto& u = *v->user;
    // A coordinate beyond the portrait's size on the negative side means no usable position, and
    // each axis is judged alone: with a maximum of 100, x = -150 is replaced by a random one while
    // x = -50 is kept. The view must already carry its user here.
    double x = u.x < -Setting::imgMaxWidth ? randomX() : u.x;
    double y = u.y < -Setting::imgMaxHeight ? randomY() : u.y;
    v->setPosition(x, y);
}

void CharacterMediator::onRemove() {
    if (auto v = view<CharacterView>())
        common::TipDriver::getInstance()->remove(v);
    // A view disposed while it fades out (the ground rebuilt) ends its fade without completion:
    // stopped, the effects let go of one another and of the view.
    if (leave_ && leave_->effecting()) {
        // The three effects are created together in onUserRemove, so testing leave_ covers the
        // other two.
        shake_->stopEffect();
        fade_->stopEffect();
        leave_->stopEffect();
    }
    shake_.reset();
    fade_.reset();
    leave_.reset();
}

void CharacterMediator::onOver(engine::Event&) {
    if (auto v = view<CharacterView>())
        mkit::Filter::lightBorder(*v, 0xFF0000, 13);
}

void CharacterMediator::onOut(engine::Event&) {
    if (auto v = view<CharacterView>())
        mkit::Filter::clean(*v);
}

void CharacterMediator::onUserUpdate(UserDataEvent& e) {
    auto v = view<CharacterView>();
    auto user = e.user();
    if (!v || !user || !v->user || user->user_id != v->user->user_id || leaving_)
        return;
    // The ids are equal by now; this asks whether it is a different object, and must be asked
    // before the assignment below makes both the same.
    bool other = v->user != user;
    v->user = user;
    // The tip shows the record the view shows: a view built from a site reply holds that reply's
    // copy, while the protection and the rest change on the stored record.
    if (other)
        registerTip();
    v->loadPortrait();
    // Unlike in onRegister, an unusable coordinate is not replaced by a random one: if either axis
    // is out of range, the character stays where it is.
    if (user->x > -Setting::imgMaxWidth && user->y > -Setting::imgMaxHeight)
        v->slideTo(user->x, user->y);
}

void CharacterMediator::onFightMovieComplete(engine::Event&) {
    auto v = view<CharacterView>();
    auto& fight = fightModel_->fightVoCache;
    if (!v || !v->user || !fight || leaving_)
        return;
    auto& loser = fight->userLose();
    // Only a beaten player is moved to a random spot; a beaten NPC keeps its place. Rounding down
    // gives whole coordinates.
    if (loser && loser->user_id == v->user->user_id && v->user->type == UserVo::TYPE_PLAYER)
        v->slideTo(std::floor(randomX()), std::floor(randomY()));
}

void CharacterMediator::onUserRemove(UserDataEvent& e) {
    auto v = view<CharacterView>();
    auto user = e.user();
    if (!v || !user || !v->user || user->user_id != v->user->user_id || leaving_)
        return;
    // Set first, so that a repeated removal cannot start a second departure.
    leaving_ = true;
    v->setMouseEnabled(false);
    v->setMouseChildren(false);
    shake_ = std::make_shared<common::ShakeEffect>();
    fade_ = std::make_shared<common::AlphaEffect>();
    leave_ = std::make_shared<common::LinkEffect>(shake_, fade_);
    // The view is disposed only when the linked effects have finished, so it stays on the ground
    // while they play.
    leave_->startEffect(v, engine::weakCall(v, &CharacterView::dispose));
}

void CharacterMediator::onClick(engine::Event&) {
    auto v = view<CharacterView>();
    if (!v || !v->user || leaving_)
        return;
    auto tips = common::TipDriver::getInstance();
    // On a mobile device the first tap only brings up the tip; a tap while the tip is showing goes
    // on to the challenge.
    if (Setting::onMobi && !tips->isOnTip(v.get())) {
        tips->showTip(v.get());
        return;
    }
    // The dialog can outlast this character, so its callback captures the bus and the record by
    // value and uses nothing of the mediator. The challenge goes to the user clicked, even if the
    // view has taken another record since.
    auto bus = context().eventDispatcher();
    auto user = v->user;
    common::PopCenter::POP(engine::make<YesNoView>("挑战", challengeText(*user), [bus, user] {
        FightEvent start(FightEvent::START_FIGHT, user);
        bus->dispatchEvent(start);
    }));
}

} // namespace mygame
