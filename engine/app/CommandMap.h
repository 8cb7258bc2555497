#pragma once
// Event type -> command classes. On every such event on the context's bus, each mapped command
// is made (through the context's injector), given the event and run once, in the order mapped.
#include "engine/app/Command.h"
#include "engine/app/Injector.h"
#include "engine/event/EventDispatcher.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine::app {

class Context;

class CommandMap {
public:
    CommandMap(Context& context, std::shared_ptr<EventDispatcher> bus,
               std::shared_ptr<Injector> injector);
    ~CommandMap();
    CommandMap(const CommandMap&) = delete;
    CommandMap& operator=(const CommandMap&) = delete;

    // Runs Cmd for events of `type` (and, when E is given, only for events of class E). Mapping
    // the same command to the same type again keeps one entry. `oneShot`: unmapped after one run.
    template <class Cmd, class E = Event>
    void mapEvent(const std::string& type, bool oneShot = false) {
        static_assert(std::is_base_of_v<Command, Cmd>);
        add(
            type, std::type_index(typeid(Cmd)), oneShot,
            [](Injector& in) -> std::shared_ptr<Command> { return in.instantiate<Cmd>(); },
            [](Event& e) {
                if constexpr (std::is_same_v<E, Event>)
                    return true;
                else
                    return dynamic_cast<E*>(&e) != nullptr;
            });
    }
    template <class Cmd> void unmapEvent(const std::string& type) {
        remove(type, std::type_index(typeid(Cmd)));
    }
    void unmapEvents();

    // Makes and runs a command directly, as if mapped to the event.
    template <class Cmd> void execute(Event& e) {
        run([](Injector& in) -> std::shared_ptr<Command> { return in.instantiate<Cmd>(); }, e);
    }

private:
    struct Mapping {
        std::type_index command;
        bool oneShot;
        std::function<std::shared_ptr<Command>(Injector&)> make;
        std::function<bool(Event&)> accepts;
    };
    void add(const std::string& type, std::type_index cmd, bool oneShot,
             std::function<std::shared_ptr<Command>(Injector&)> make,
             std::function<bool(Event&)> accepts);
    void remove(const std::string& type, std::type_index cmd);
    bool has(const std::string& type, std::type_index cmd) const;
    void onEvent(Event& e);
    void run(const std::function<std::shared_ptr<Command>(Injector&)>& make, Event& e);

    Context& context_;
    std::shared_ptr<EventDispatcher> bus_;
    std::shared_ptr<Injector> injector_;
    std::map<std::string, std::vector<Mapping>> mappings_;
    EventDispatcher::Listener listener_;
};

} // namespace engine::app
