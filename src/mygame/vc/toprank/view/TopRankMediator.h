#pragma once
// Asks the server for the ranking at each opening and shows its first page in the server's order
// once it arrives, fading the loading clip out.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/ui/StageCentre.h"

#include <memory>

namespace mygame {

class TopRankView;
class UserModel;

class TopRankMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

private:
    void onUpdate(engine::Event&);
    void onYes(engine::Event&);

    std::weak_ptr<TopRankView> view_;
    std::shared_ptr<UserModel> userModel_;
    StageCentre centre_;
};

} // namespace mygame
