#pragma once
// Counts the player's cool-down down once per second.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"

namespace mygame {

class UserModel;

class CdTimeMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

private:
    void tick();
    void place();
    std::shared_ptr<UserModel> userModel_;
};

} // namespace mygame
