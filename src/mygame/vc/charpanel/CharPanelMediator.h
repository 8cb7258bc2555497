#pragma once
// The character panel's logic: the steppers' limits, "保存", "升级", "更新" and "关闭", and the
// player's record coming back after each change.
//
// The limits keep the four stepper values together within the free points: each stepper's
// maximum is its value plus the points still free. They are computed at once and, after any
// stepper change or record update, once at the next frame.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/ui/StageCentre.h"

#include <memory>

namespace mygame {

class CharPanelView;
class UserModel;

class CharPanelMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    // The limits now (also run by the frame after a change).
    void updateLimits();

private:
    void askLimits();
    void onStepper(engine::Event&);
    void onUserUpdata(engine::Event&);
    void onClose(engine::Event&);
    void onAddPoint(engine::Event&);
    void onLevelUp(engine::Event&);
    void onSaveInfo(engine::Event&);

    std::weak_ptr<CharPanelView> view_;
    std::shared_ptr<UserModel> userModel_;
    StageCentre centre_;
};

} // namespace mygame
