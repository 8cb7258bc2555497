#pragma once
// A context: the view root of a module, its injector (child of a parent injector), its event
// bus, its command map and mediator map, and the channel to every module.
//
//   class NetContext : public engine::app::Context {
//   public:
//       using Context::Context;
//       void startup() override {
//           mediatorMap()->mapView<NetView, NetViewMediator>();
//           commandMap()->mapEvent<CallCommand>("call");
//           Context::startup(); // start-up complete
//       }
//   };
//   auto ctx = engine::app::Context::create<NetContext>(viewRoot, parentInjector);
//
// `create` runs `startup()` at once when automatic start-up is on. The base `startup()`
// dispatches STARTUP_COMPLETE on the bus, so commands mapped to it run then.
#include "engine/app/CommandMap.h"
#include "engine/app/Injector.h"
#include "engine/app/MediatorMap.h"
#include "engine/app/ModuleChannel.h"
#include "engine/display/DisplayContainer.h"

#include <memory>

namespace engine::app {

class Context : public std::enable_shared_from_this<Context> {
public:
    static constexpr const char* STARTUP = "startup";
    static constexpr const char* STARTUP_COMPLETE = "startupComplete";
    static constexpr const char* SHUTDOWN_COMPLETE = "shutdownComplete";

    Context(std::shared_ptr<DisplayContainer> contextView,
            std::shared_ptr<Injector> parent = nullptr, bool autoStartup = true);
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    template <class C, class... A> static std::shared_ptr<C> create(A&&... args) {
        auto c = std::make_shared<C>(std::forward<A>(args)...);
        c->initialize();
        return c;
    }
    // Maps the context's own parts in its injector and, with automatic start-up, starts.
    void initialize();

    // Registers mappings in subclasses; the base completes the start-up.
    virtual void startup();
    virtual void shutdown();
    // Drops every mediator and command mapping; the context is not used afterwards.
    virtual void dispose();

    // The view root, held weakly: the root usually owns (through its children) what owns the
    // context.
    std::shared_ptr<DisplayContainer> contextView() const { return contextView_.lock(); }
    const std::shared_ptr<Injector>& injector() const { return injector_; }
    const std::shared_ptr<EventDispatcher>& eventDispatcher() const { return bus_; }
    const std::shared_ptr<ModuleChannel>& moduleChannel() const { return channel_; }
    CommandMap* commandMap() const { return commandMap_.get(); }
    MediatorMap* mediatorMap() const { return mediatorMap_.get(); }

    // On the bus / to every module.
    bool dispatchEvent(Event& e) { return bus_->dispatchEvent(e); }
    bool dispatchToModules(Event& e) { return channel_->dispatchEvent(e); }

private:
    std::weak_ptr<DisplayContainer> contextView_;
    std::shared_ptr<Injector> injector_;
    std::shared_ptr<EventDispatcher> bus_;
    std::shared_ptr<ModuleChannel> channel_;
    std::unique_ptr<CommandMap> commandMap_;
    std::unique_ptr<MediatorMap> mediatorMap_;
    bool autoStartup_;
    bool disposed_ = false;
};

} // namespace engine::app
