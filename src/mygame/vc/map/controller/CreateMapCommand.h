#pragma once
// "startCreateMap": the creation form for the event's site, for a player who has any gold.
#include "engine/app/Command.h"
#include "engine/app/Injector.h"

#include <memory>

namespace mygame {

class MapModel;
class UserModel;

class CreateMapCommand : public engine::app::Command {
public:
    void inject(engine::app::Injector& in);
    void execute() override;

private:
    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<UserModel> userModel_;
};

} // namespace mygame
