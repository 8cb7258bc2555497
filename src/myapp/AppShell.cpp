/*
 * Builds the game's root when it first reaches the stage and takes it down again. onAddedToStage()
 * creates the layer first and then the context that works on it; dispose() undoes this in reverse,
 * modules before context before layer. The destructor covers a shell that was never disposed, and
 * after dispose() both members are null, so it finds nothing left to do.
 */
#include "myapp/AppShell.h"

#include "common/view/AppLayer.h"
#include "mkit/MkitSetting.h"
#include "mkit/utils/debug/CT.h"
#include "myapp/shell/AppShellContext.h"
#include "mygame/GameModule.h"
#include "mygame/Setting.h"
#include "mynet/NetModule.h"

namespace myapp {

AppShell::AppShell() {
    setName("AppShell");
}

AppShell::~AppShell() {
    // The module contexts hold this shell's injector, and so the layer that holds the modules.
    if (layer_) {
        for (auto& child : layer_->children()) {
            if (auto* net = dynamic_cast<mynet::NetModule*>(child.get()))
                net->dropContext();
            else if (auto* game = dynamic_cast<mygame::GameModule*>(child.get()))
                game->dropContext();
        }
    }
    if (context_)
        context_->dispose();
    // The shared layer goes with the shell that showed it; a later shell starts afresh.
    if (layer_)
        common::AppLayer::releaseIf(layer_);
}

void AppShell::initialize() {
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::bind(this, &AppShell::onAddedToStage));
}

void AppShell::onAddedToStage(engine::Event&) {
    removeEventListener(engine::Event::ADDED_TO_STAGE,
                        engine::bind(this, &AppShell::onAddedToStage));
    // A second guard beside the removed listener: one shell never holds two contexts.
    if (context_)
        return;
    mygame::Setting::onMobi = true;
    mkit::CT::trace("shell loaded");
    layer_ = common::AppLayer::app();
    auto layer = layer_;
    addChild(layer);
    if (mygame::Setting::onMobi)
        mkit::MkitSetting::UIScale = UI_SCALE;
    // shared_from_this() requires the shell to be owned by a shared_ptr already. The scale is set
    // beforehand because creating the context starts the modules.
    context_ = engine::app::Context::create<AppShellContext>(
        std::static_pointer_cast<engine::DisplayContainer>(shared_from_this()), layer);
}

void AppShell::dispose() {
    // The modules first: their contexts watch the app layer.
    auto kids = layer_ ? layer_->children() : std::vector<engine::DisplayContainer::Ptr>{};
    // kids is a copy, so a module leaving the layer during its dispose() does not disturb the
    // loop.
    for (auto& child : kids) {
        if (auto* net = dynamic_cast<mynet::NetModule*>(child.get()))
            net->dispose();
        else if (auto* game = dynamic_cast<mygame::GameModule*>(child.get()))
            game->dispose();
    }
    if (context_)
        context_->dispose();
    context_.reset();
    if (layer_) {
        layer_->removeFromParent();
        common::AppLayer::releaseIf(layer_);
    }
    layer_.reset();
    removeFromParent();
}

} // namespace myapp
