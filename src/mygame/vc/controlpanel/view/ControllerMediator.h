#pragma once
// The controller bar: the player's record, the level-up glow of the character button, and the
// five commands.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/model/user/event/UserDataEvent.h"

namespace mygame {

class UserModel;
class MapModel;
struct ControlPanelOpeners;

class ControllerMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

private:
    void place();
    void onUserUpdate(UserDataEvent& e);
    void onChar(engine::Event&);
    void onMove(engine::Event&);
    void onRefresh(engine::Event&);
    void onRank(engine::Event&);
    void onMap(engine::Event&);

    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<ControlPanelOpeners> openers_;
};

} // namespace mygame
