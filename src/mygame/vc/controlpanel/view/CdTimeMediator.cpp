/*
 * Drives the cool-down clock from two drivers: the second driver makes it read the time left from
 * the user model, and the stage driver keeps it in its corner. Both are registered in onRegister
 * and have to be taken off again in onRemove.
 */
#include "mygame/vc/controlpanel/view/CdTimeMediator.h"

#include "engine/display/Stage.h"
#include "mkit/driver/SecondDriver.h"
#include "mkit/driver/StageDriver.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/view/CdTimeView.h"

namespace mygame {

void CdTimeMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
}

void CdTimeMediator::onRegister() {
    mkit::SecondDriver::getInstance()->regist(engine::bind(this, &CdTimeMediator::tick));
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &CdTimeMediator::place));
}

void CdTimeMediator::onRemove() {
    mkit::SecondDriver::getInstance()->remove(engine::bind(this, &CdTimeMediator::tick));
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &CdTimeMediator::place));
}

void CdTimeMediator::tick() {
    auto v = view<CdTimeView>();
    auto& me = userModel_->me();
    // With no user record the time left counts as 0, which hides the clock.
    if (v)
        v->importLeftTime(me ? me->leftCd() : 0);
}

void CdTimeMediator::place() {
    auto v = view<CdTimeView>();
    auto stage = mkit::StageDriver::stage();
    // Leaves 3 free at the right edge: on a stage 1000 wide, a clock 100 wide gets x = 897.
    if (v && stage)
        v->setPosition(stage->stageWidth() - v->width() - 3, 6);
}

} // namespace mygame
