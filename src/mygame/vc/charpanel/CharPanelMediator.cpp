/*
 * Connects the character panel to the user model. Clicks become model requests or notices, and
 * user updates flow back into the view. The steppers share one pool of unspent points, so a change
 * to one leads to new limits for all of them. The view is held weakly, and handlers that need it
 * do nothing once it is gone.
 */
#include "mygame/vc/charpanel/CharPanelMediator.h"

#include "common/center/PopCenter.h"
#include "mkit/utils/Oncer.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/charpanel/CharPanelView.h"

namespace mygame {

void CharPanelMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
}

void CharPanelMediator::onRegister() {
    auto view = this->view<CharPanelView>();
    // Without a UI nothing is connected and view_ stays empty, which the later handlers test.
    if (!view || !view->ui)
        return;
    view_ = view;
    centre_.hold(view);
    addContextListener(UserDataEvent::USER_UPDATA,
                       engine::bind(this, &CharPanelMediator::onUserUpdata));
    auto& ui = *view->ui;
    if (ui.btn_close)
        ui.btn_close->onClick(engine::bind(this, &CharPanelMediator::onClose));
    if (ui.btn_addPoint)
        ui.btn_addPoint->onClick(engine::bind(this, &CharPanelMediator::onAddPoint));
    if (ui.btn_levelUp)
        ui.btn_levelUp->onClick(engine::bind(this, &CharPanelMediator::onLevelUp));
    if (ui.btn_saveInfo)
        ui.btn_saveInfo->onClick(engine::bind(this, &CharPanelMediator::onSaveInfo));
    for (const auto& s : ui.steppers())
        s->addEventListener(engine::Event::CHANGE,
                            engine::bind(this, &CharPanelMediator::onStepper));
    // Shows the user already known; later changes arrive through USER_UPDATA.
    if (auto me = userModel_->me())
        view->importUser(*me);
    updateLimits();
}

void CharPanelMediator::onRemove() {
    // Ends the centring that onRegister() started.
    centre_.release();
}

void CharPanelMediator::askLimits() {
    // Hands the update to Oncer instead of running it inside the change handler, since
    // updateLimits() itself alters the steppers.
    mkit::Oncer::lastRun(engine::bind(this, &CharPanelMediator::updateLimits));
}

void CharPanelMediator::updateLimits() {
    auto view = view_.lock();
    auto me = userModel_->me();
    if (!view || !me)
        return;
    auto steppers = view->ui->steppers();
    int used = 0;
    for (const auto& s : steppers)
        used += s->value();
    // With 10 points and steppers at 3, 2, 0 and 0, left is 5 and the maxima become 8, 7, 5 and 5.
    // Each stepper may thus take all that is left, and the limits must be worked out again after
    // every change.
    int left = me->point - used;
    for (const auto& s : steppers)
        s->setMaxNum(s->value() + left);
    if (view->ui->text_point)
        view->ui->text_point->setText(std::to_string(left));
}

void CharPanelMediator::onStepper(engine::Event&) {
    askLimits();
}

void CharPanelMediator::onUserUpdata(engine::Event& e) {
    auto* u = dynamic_cast<UserDataEvent*>(&e);
    auto user = u ? u->user() : nullptr;
    auto me = userModel_->me();
    auto view = view_.lock();
    // The event reports any known user; only the player's own record belongs in this panel.
    if (!user || !me || !view || user->user_id != me->user_id)
        return;
    view->importUser(*user);
    // The update may have changed the points available, so the old maxima no longer fit.
    askLimits();
}

void CharPanelMediator::onClose(engine::Event&) {
    if (auto view = view_.lock())
        view->showOut();
}

void CharPanelMediator::onAddPoint(engine::Event&) {
    auto view = view_.lock();
    if (!view)
        return;
    auto& ui = *view->ui;
    // A stepper that the skin lacks counts as 0.
    auto value = [](const std::shared_ptr<mkit::MoNumStepper>& s) { return s ? s->value() : 0; };
    UserModel::PointRequest r;
    r.ad = value(ui.stepper_ad);
    r.ap = value(ui.stepper_ap);
    r.def = value(ui.stepper_def);
    r.dex = value(ui.stepper_dex);
    // Steppers at 3, 2, 0 and 0 send a total of 5; a total of 0 shows a notice instead of calling
    // the server.
    r.usedPoint = r.ad + r.ap + r.def + r.dex;
    if (r.usedPoint > 0)
        userModel_->addPoint(r);
    else
        common::PopCenter::POP(engine::make<YesView>("提示", "还没有添加点数。"));
}

void CharPanelMediator::onLevelUp(engine::Event&) {
    auto me = userModel_->me();
    if (!me)
        return;
    // Exactly enough is sufficient: with 100 needed, 100 sends the request and 99 shows the
    // notice.
    if (me->exp >= me->expLevelUp())
        userModel_->levelUp();
    else
        common::PopCenter::POP(engine::make<YesView>("提示", "经验值不足。"));
}

void CharPanelMediator::onSaveInfo(engine::Event&) {
    auto view = view_.lock();
    // Sends the text as it stands in the field; without that field nothing is sent.
    if (view && view->ui->text_info)
        userModel_->updateInfo(view->ui->text_info->text());
}

} // namespace mygame
