#pragma once
// The network module's view. The shell hands it the app layer and its own injector; with the
// injector it creates its context, whose view root is the app layer.
#include "engine/app/Injector.h"
#include "engine/display/Sprite.h"
#include "mkit/interfaces/IDispose.h"

#include <memory>

namespace mynet {

class NetModuleContext;

class NetModule : public engine::Sprite, public mkit::IDispose {
public:
    ~NetModule() override;
    // Held weakly: the app layer owns the module view.
    void setAppLayer(std::shared_ptr<engine::DisplayContainer> appLayer) { appLayer_ = appLayer; }
    std::shared_ptr<engine::DisplayContainer> appLayer() const { return appLayer_.lock(); }
    // Creates the context (once), with the app layer as view root and `parent` as its parent.
    void setParentInjector(std::shared_ptr<engine::app::Injector> parent);
    const std::shared_ptr<NetModuleContext>& context() const { return context_; }
    void dispose() override;
    // Ends the context and leaves the view where it is (the shell's teardown: the contexts hold
    // the shell's injector, which holds the app layer that holds this view).
    void dropContext();

private:
    std::weak_ptr<engine::DisplayContainer> appLayer_;
    std::shared_ptr<NetModuleContext> context_;
};

} // namespace mynet
