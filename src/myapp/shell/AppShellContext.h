#pragma once
// The shell's context: shares the app layer, starts the stage, tip, pop-up and cursor services
// on their layers, and adds the network module and then the game module, handing each the app
// layer and this context's injector.
#include "common/view/AppLayer.h"
#include "engine/app/Context.h"

namespace myapp {

class AppShellContext : public engine::app::Context {
public:
    AppShellContext(std::shared_ptr<engine::DisplayContainer> shell,
                    std::shared_ptr<common::AppLayer> appLayer);
    ~AppShellContext() override;
    void startup() override;
    void dispose() override;

private:
    void onAdded(engine::Event& e);

    std::shared_ptr<common::AppLayer> appLayer_;
    engine::EventDispatcher::Listener addedFn_;
};

} // namespace myapp
