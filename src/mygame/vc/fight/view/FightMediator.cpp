/*
 * Plays a recorded fight back on a timer. onRegister fills both cards and starts the interval;
 * each tick onTurn takes the next entry of the record and showTurn draws it, and after the last
 * one end() stops the timer and shows the outcome. The timer id doubles as the playing state,
 * which makes onClose ignore presses until the playback is over. The view is held weakly and
 * locked again at each step.
 */
#include "mygame/vc/fight/view/FightMediator.h"

#include "common/center/SoundCenter.h"
#include "common/effect/MixEffect.h"
#include "common/effect/effects/FallEffect.h"
#include "common/effect/effects/FlashEffect.h"
#include "common/effect/effects/SaturationEffect.h"
#include "common/effect/effects/ShakeEffect.h"
#include "engine/core/WeakCall.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/fight/view/hurt/HurtUI.h"

namespace mygame {

namespace {

void playSound(const std::string& name) {
    try {
        common::SoundCenter::getInstance()->play(name);
    } catch (const std::exception& e) {
        // A missing sound must not stop the playback: the turn goes on silently.
        mkit::CT::trace(std::string("[FightMediator]") + e.what());
    }
}

} // namespace

void FightMediator::inject(engine::app::Injector& in) {
    fightModel_ = in.get<FightModel>();
    userModel_ = in.get<UserModel>();
}

void FightMediator::onRegister() {
    auto view = this->view<FightView>();
    if (!view || !view->ui || !view->fightVo)
        return;
    view_ = view;
    centre_.hold(view);
    auto& ui = *view->ui;
    if (ui.btn_close)
        ui.btn_close->onClick(engine::bind(this, &FightMediator::onClose));
    const FightVo& f = *view->fightVo;
    if (ui.card_a && f.userA)
        ui.card_a->importUser(*f.userA);
    if (ui.card_b && f.userB)
        ui.card_b->importUser(*f.userB);
    // Hidden until end() shows it again, which also happens for a fight without turns.
    if (ui.btn_close)
        ui.btn_close->setVisible(false);
    index_ = 0;
    if (f.record.empty())
        return end();
    timer_ = engine::Loop::current().setInterval(
        TURN_MS, engine::weakCall(this, &FightMediator::onTurn), "fight turn");
}

void FightMediator::onRemove() {
    stopTimer();
    centre_.release();
}

void FightMediator::stopTimer() {
    if (timer_)
        engine::Loop::current().clearTimer(timer_);
    // playing() reads this id, so it must return to 0 or onClose would go on refusing to close the
    // panel.
    timer_ = 0;
}

void FightMediator::onTurn() {
    auto view = view_.lock();
    if (!view || !view->fightVo)
        return stopTimer();
    const auto& record = view->fightVo->record;
    if (index_ >= record.size())
        return end();
    const FightTurn& turn = record[index_++];
    showTurn(turn);
    // Checked again right after the turn so that the outcome appears together with the last one:
    // three turns play at 1, 2 and 3 seconds, and the end state comes at 3, not at 4.
    if (index_ >= record.size())
        end();
}

void FightMediator::showTurn(const FightTurn& turn) {
    auto view = view_.lock();
    FightUI& ui = *view->ui;
    auto hitCard = turn.hitsA ? ui.card_a : ui.card_b;
    // The numbers are placed from the card's position, so without a card the whole turn is
    // skipped, its sound included; onTurn has already moved the index on.
    if (!hitCard)
        return;
    if (hitCard->bar_hp)
        hitCard->bar_hp->setValue(turn.hpLeft, turn.hpMax);

    bool hard = turn.type == FightTurn::CRITICAL;
    if (hitCard->container_img) {
        auto shake = hard ? std::make_shared<common::ShakeEffect>(20, 0, 0.9)
                          : std::make_shared<common::ShakeEffect>();
        auto flash = std::make_shared<common::FlashEffect>(hard ? 800 : 400, 0xFF0000);
        std::make_shared<common::MixEffect>(shake, flash)->startEffect(hitCard->container_img);
    }

    auto red = HurtUI::create(HurtUI::RED, (turn.physicalCritical() ? "暴击 -" : "-") +
                                               std::to_string(turn.damageAd));
    double x = hitCard->x() + hitCard->width() / 2;
    red->setPosition(x, hitCard->y());
    ui.addChild(red);

    auto blue = HurtUI::create(HurtUI::BLUE, (turn.spellCritical ? "会心 -" : "-") +
                                                 std::to_string(turn.damageAp));
    blue->setPosition(x - red->width() / 2, hitCard->y());
    ui.addChild(blue);

    // A critical spell takes precedence: a turn where both hits are critical plays "sound_hit3".
    playSound(turn.spellCritical        ? "sound_hit3"
              : turn.physicalCritical() ? "sound_hit2"
                                        : "sound_hit");

    std::uniform_real_distribution<double> unit(0, 1);
    // A sideways speed between -8 and 8: a size draw of 0.5 with a sign draw below 0.5 gives -4,
    // and the blue number then gets -3.2. Both numbers thus drift to the same side, while their
    // upward speeds are drawn separately.
    double s = unit(random_) * 8 * (unit(random_) < 0.5 ? -1 : 1);
    auto fall = [](const std::shared_ptr<HurtUI>& number, double xspd, double yspd) {
        std::make_shared<common::FallEffect>(3000, xspd, yspd, 0.5)
            ->startEffect(number, engine::weakCall(number, &HurtUI::dispose));
    };
    fall(red, s, -unit(random_) * 12);
    fall(blue, 0.8 * s, -unit(random_) * 12);
}

// Reached from onTurn, or straight from onRegister when the record is empty; stopTimer copes with
// a timer that never started. Both callers have checked fightVo, which is used here without a
// test.
void FightMediator::end() {
    stopTimer();
    auto view = view_.lock();
    if (!view)
        return;
    const FightVo& f = *view->fightVo;
    FightUI& ui = *view->ui;
    if (ui.btn_close)
        ui.btn_close->setVisible(true);
    auto me = userModel_ ? userModel_->me() : nullptr;
    // An empty winner or an unknown local user counts as not won, so the failure text is shown.
    bool won = me && !f.winner.empty() && f.winner == me->user_id;
    if (ui.text_msg)
        ui.text_msg->setText(won ? "挑战成功" : "挑战失败");
    // Without turns or without both users the cards stay as they are; the button and the text are
    // already set by now.
    if (f.record.empty() || !f.userA || !f.userB)
        return;
    bool aWon = f.winner == f.userA->user_id;
    auto winCard = aWon ? ui.card_a : ui.card_b;
    auto loseCard = aWon ? ui.card_b : ui.card_a;
    if (loseCard)
        std::make_shared<common::SaturationEffect>()->startEffect(loseCard);
    if (winCard)
        winCard->importExp(f.exp);
}

void FightMediator::onClose(engine::Event&) {
    auto view = view_.lock();
    if (!view || playing())
        return;
    if (fightModel_)
        fightModel_->fightMovieEnded();
    view->showOut();
}

} // namespace mygame
