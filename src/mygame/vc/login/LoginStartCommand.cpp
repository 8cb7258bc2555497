/*
 * Pairs the two login views with their mediators and puts a LoginViewShow into the injector.
 * Nothing is shown yet: each call of its show function pops up a new LoginView, so its user needs
 * no knowledge of that class.
 */
#include "mygame/vc/login/LoginStartCommand.h"

#include "common/center/PopCenter.h"
#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/events/LoginViewShow.h"
#include "mygame/vc/login/view/LoginMediator.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterMediator.h"
#include "mygame/vc/login/view/RegisterView.h"

namespace mygame {

void LoginStartCommand::execute() {
    mkit::CT::trace("LoginStartCommand");
    auto& c = context();
    c.mediatorMap()->mapView<LoginView, LoginMediator>();
    c.mediatorMap()->mapView<RegisterView, RegisterMediator>();
    auto show = std::make_shared<LoginViewShow>();
    show->show = [] { common::PopCenter::POP(engine::make<LoginView>()); };
    c.injector()->mapValue<LoginViewShow>(show);
}

} // namespace mygame
