/*
 * Builds the parts of a module and carries them from start to disposal. The injector comes first
 * because the channel lookup and both maps use it. initialize() then publishes the parts for
 * injection before start-up, so that commands and mediators can ask for them.
 */
#include "engine/app/Context.h"

#include <cxxabi.h>

namespace engine::app {

std::string typeName(const std::type_info& t) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

Context::Context(std::shared_ptr<DisplayContainer> contextView, std::shared_ptr<Injector> parent,
                 bool autoStartup)
    : contextView_(std::move(contextView)),
      injector_(std::make_shared<Injector>(std::move(parent))),
      bus_(std::make_shared<EventDispatcher>()), autoStartup_(autoStartup) {
    // The channel of the tree of contexts: the parent's, or a new one for the first context.
    channel_ = injector_->getOrNull<ModuleChannel>();
    if (!channel_)
        channel_ = std::make_shared<ModuleChannel>();
    commandMap_ = std::make_unique<CommandMap>(*this, bus_, injector_);
    mediatorMap_ = std::make_unique<MediatorMap>(*this, contextView_.lock(), injector_);
}

Context::~Context() {
    // Inside the destructor this reaches Context::dispose(), not a subclass override.
    dispose();
}

void Context::initialize() {
    injector_->mapValue<EventDispatcher>(bus_);
    injector_->mapValue<ModuleChannel>(channel_);
    // Non-owning: the context owns its injector, not the other way round.
    injector_->mapValue<Injector>(
        std::shared_ptr<Injector>(std::shared_ptr<void>(), injector_.get()));
    injector_->mapValue<Context>(std::shared_ptr<Context>(std::shared_ptr<void>(), this));
    // startup() is virtual; called from the constructor, it would miss the subclass override.
    if (autoStartup_)
        startup();
}

void Context::startup() {
    Event e(STARTUP_COMPLETE);
    bus_->dispatchEvent(e);
}

void Context::shutdown() {
    Event e(SHUTDOWN_COMPLETE);
    bus_->dispatchEvent(e);
}

void Context::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    // Mediators go while the command listeners are still on the bus.
    if (mediatorMap_)
        mediatorMap_->dispose();
    if (commandMap_)
        commandMap_->unmapEvents();
}

} // namespace engine::app
