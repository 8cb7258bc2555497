#pragma once
// The mediator of the game module's view: once every screen is mapped it asks for the login
// panel.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/vc/events/LoginViewShow.h"

#include <memory>

namespace mygame {

class GameModuleMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in) { login_ = in.getOrNull<LoginViewShow>(); }
    void onRegister() override;

private:
    std::shared_ptr<LoginViewShow> login_;
};

} // namespace mygame
