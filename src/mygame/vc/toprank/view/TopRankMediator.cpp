/*
 * Connects an opened ranking panel to the user model. Registration hooks up the button, listens
 * for the ranking update and then requests the ranking; the update handler reads the model's cache
 * into the list. The view is held weakly, so handlers first check that it still exists.
 */
#include "mygame/vc/toprank/view/TopRankMediator.h"

#include "common/effect/effects/AlphaEffect.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/vc/toprank/view/TopRankView.h"

namespace mygame {

void TopRankMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
}

void TopRankMediator::onRegister() {
    auto view = this->view<TopRankView>();
    if (!view || !view->ui)
        return;
    view_ = view;
    if (view->ui->btn_yes)
        view->ui->btn_yes->onClick(engine::bind(this, &TopRankMediator::onYes));
    // The listener is in place before the request, so even an update sent during getTopRank would
    // be caught.
    addContextListener(UserDataEvent::TOP_RANK_UPDATE,
                       engine::bind(this, &TopRankMediator::onUpdate));
    userModel_->getTopRank();
    centre_.hold(view);
}

void TopRankMediator::onRemove() {
    centre_.release();
}

void TopRankMediator::onYes(engine::Event&) {
    if (auto view = view_.lock())
        view->showOut();
}

void TopRankMediator::onUpdate(engine::Event&) {
    auto view = view_.lock();
    if (!view)
        return;
    auto& ui = *view->ui;
    if (ui.mc_loading)
        std::make_shared<common::AlphaEffect>(400)->startEffect(ui.mc_loading);
    if (!ui.list_rank)
        return;
    // The list takes type-erased values, so the users are wrapped one by one in cache order. The
    // wrapped type must stay the shared pointer that RankItem::onData asks for.
    std::vector<mkit::AnyValue> users;
    for (const auto& u : userModel_->topRankCache())
        users.emplace_back(u);
    ui.list_rank->setDatas(std::move(users));
}

} // namespace mygame
