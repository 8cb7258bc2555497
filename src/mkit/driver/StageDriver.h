#pragma once
// The link to the stage: top-left alignment without scaling, layout functions called on every
// resize, and placement against the stage edges.
//
// `StageDriver::startup(stage)` must run before the first `getInstance()`; without a stage,
// getInstance throws "StageDriver未安装！". The stage is held weakly: its owner is the
// application. A second startup with another stage moves the resize listening to that stage.
// Layout functions run in the order they were registered.
#include "engine/display/DisplayObject.h"
#include "engine/display/Stage.h"
#include "mkit/utils/core/CallbackSet.h"
#include "mkit/utils/core/Singleton.h"

#include <memory>

namespace mkit {

class StageDriver : public SingletonOf<StageDriver> {
public:
    StageDriver();
    ~StageDriver() override;

    static void startup(const std::shared_ptr<engine::Stage>& stage);
    // The stage given to startup, or none.
    static std::shared_ptr<engine::Stage> stage();

    // Registers a layout function and calls it at once.
    void regist(engine::Callback<> fn);
    void remove(const engine::Callback<>& fn);

    static void setPosition(engine::DisplayObject& target, double relationX = 0,
                            double relationY = 0);
    static void setCenter(engine::DisplayObject& target, bool h = true, bool v = true);
    static void keepInStage(engine::DisplayObject& target, double space = 0);

private:
    void listen(const std::shared_ptr<engine::Stage>& stage);
    void onResize(engine::Event&);

    static inline std::weak_ptr<engine::Stage> stage_;
    std::weak_ptr<engine::Stage> listening_;
    engine::EventDispatcher::Listener resizeFn_;
    CallbackSet<> functions_;
};

} // namespace mkit
