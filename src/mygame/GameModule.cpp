/*
 * Creates the module's context when the parent injector arrives, and disposes of it with the view.
 */
#include "mygame/GameModule.h"

#include "mygame/GameModuleContext.h"

namespace mygame {

GameModule::~GameModule() = default;

void GameModule::setParentInjector(std::shared_ptr<engine::app::Injector> parent) {
    // A second injector is ignored until dropContext has cleared the context.
    if (context_)
        return;
    context_ = engine::app::Context::create<GameModuleContext>(appLayer(), std::move(parent), true);
}

void GameModule::dispose() {
    dropContext();
    removeFromParent();
}

void GameModule::dropContext() {
    if (context_)
        context_->dispose();
    context_.reset();
}

} // namespace mygame
