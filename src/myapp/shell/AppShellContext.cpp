/*
 * Brings up the shell in a fixed order: the app layer is mapped, the services get their layers,
 * and the capture listener is in place before the two modules are added. Adding a module fires
 * ADDED, which onAdded answers by handing over the layer and the injector; with these GameModule
 * builds its own context.
 */
#include "myapp/shell/AppShellContext.h"

#include "common/center/PopCenter.h"
#include "common/system/SysSetting.h"
#include "common/view/mouse/CursorDriver.h"
#include "common/view/tip/TipDriver.h"
#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mygame/GameModule.h"
#include "mynet/NetModule.h"

namespace myapp {

AppShellContext::AppShellContext(std::shared_ptr<engine::DisplayContainer> shell,
                                 std::shared_ptr<common::AppLayer> appLayer)
    : Context(std::move(shell)), appLayer_(std::move(appLayer)) {
    // Kept as a member because removal must be given the same listener that was added.
    addedFn_ = engine::EventDispatcher::Listener([this](engine::Event& e) { onAdded(e); });
}

AppShellContext::~AppShellContext() {
    // The listener captures this, so it must not outlive the context, even if dispose was not
    // called.
    if (auto shell = contextView())
        shell->removeEventListener(engine::Event::ADDED, addedFn_, true);
}

void AppShellContext::startup() {
    injector()->mapValue<common::AppLayer>(appLayer_);
    auto shell = contextView();
    if (shell && shell->stage())
        mkit::StageDriver::startup(
            std::static_pointer_cast<engine::Stage>(shell->stage()->shared_from_this()));
    common::TipDriver::getInstance()->startup(appLayer_->LAYER_TIP);
    common::PopCenter::getInstance()->startup(appLayer_->LAYER_PANEL);
    common::CursorDriver::getInstance()->startup(appLayer_->LAYER_MOUSE);
    common::SysSetting::popMaskAlpha = 0.3;
    // Every module view added under the shell from now on gets the app layer and this injector.
    if (shell)
        shell->addEventListener(engine::Event::ADDED, addedFn_, true);
    appLayer_->addChild(engine::make<mynet::NetModule>());
    appLayer_->addChild(engine::make<mygame::GameModule>());
    Context::startup();
}

void AppShellContext::dispose() {
    if (auto shell = contextView())
        shell->removeEventListener(engine::Event::ADDED, addedFn_, true);
    Context::dispose();
}

void AppShellContext::onAdded(engine::Event& e) {
    // The listener sits on the shell, so the added object is the event's target; other views match
    // neither cast.
    auto* target = e.target();
    if (auto* net = dynamic_cast<mynet::NetModule*>(target)) {
        net->setAppLayer(appLayer_);
        net->setParentInjector(injector());
    } else if (auto* game = dynamic_cast<mygame::GameModule*>(target)) {
        // The layer goes first: GameModule reads appLayer() inside setParentInjector to build its
        // context.
        game->setAppLayer(appLayer_);
        game->setParentInjector(injector());
    }
}

} // namespace myapp
