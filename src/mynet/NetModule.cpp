/*
 * Creates the module's context on the first injector it receives and disposes of it on teardown.
 */
#include "mynet/NetModule.h"

#include "mynet/NetModuleContext.h"

namespace mynet {

NetModule::~NetModule() = default;

void NetModule::setParentInjector(std::shared_ptr<engine::app::Injector> parent) {
    if (context_)
        return;
    // The app layer is read here, so it must have been set beforehand.
    context_ = engine::app::Context::create<NetModuleContext>(appLayer(), std::move(parent), true);
}

void NetModule::dispose() {
    dropContext();
    removeFromParent();
}

void NetModule::dropContext() {
    if (context_)
        context_->dispose();
    context_.reset();
}

} // namespace mynet
