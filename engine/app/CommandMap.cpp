/*
 * Runs commands in answer to events on the bus. The first mapping of a type puts the shared
 * listener on the bus for it, and removing the last takes it off, so no type keeps an empty list.
 * An arriving event picks the list by its type, each mapping's predicate tests it, and accepted
 * commands run in turn.
 */
#include "engine/app/CommandMap.h"

#include <algorithm>

namespace engine::app {

CommandMap::CommandMap(Context& context, std::shared_ptr<EventDispatcher> bus,
                       std::shared_ptr<Injector> injector)
    : context_(context), bus_(std::move(bus)), injector_(std::move(injector)) {
    // One listener for every type; the command map lives as long as its context.
    listener_ = EventDispatcher::Listener([this](Event& e) { onEvent(e); });
}

CommandMap::~CommandMap() {
    // The listener captures `this`, and the bus may outlive the map, so it has to come off first.
    unmapEvents();
}

void CommandMap::add(const std::string& type, std::type_index cmd, bool oneShot,
                     std::function<std::shared_ptr<Command>(Injector&)> make,
                     std::function<bool(Event&)> accepts) {
    // The first entry stays as it was: mapping the pair again with another `oneShot` or event
    // class changes nothing.
    if (has(type, cmd))
        return;
    auto& list = mappings_[type];
    list.push_back({cmd, oneShot, std::move(make), std::move(accepts)});
    // Only growth from 0 to 1 subscribes; a second command makes the size 2 and shares the
    // listener.
    if (list.size() == 1)
        bus_->addEventListener(type, listener_);
}

void CommandMap::remove(const std::string& type, std::type_index cmd) {
    auto it = mappings_.find(type);
    if (it == mappings_.end())
        return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Mapping& m) { return m.command == cmd; }),
               list.end());
    if (list.empty()) {
        mappings_.erase(it);
        bus_->removeEventListener(type, listener_);
    }
}

bool CommandMap::has(const std::string& type, std::type_index cmd) const {
    auto it = mappings_.find(type);
    if (it == mappings_.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Mapping& m) { return m.command == cmd; });
}

void CommandMap::unmapEvents() {
    for (auto& [type, list] : mappings_)
        bus_->removeEventListener(type, listener_);
    mappings_.clear();
}

void CommandMap::onEvent(Event& e) {
    auto it = mappings_.find(e.type());
    if (it == mappings_.end())
        return;
    // A command may change the map; run the mappings as they were when the event came.
    std::vector<Mapping> list = it->second;
    for (auto& m : list) {
        if (!m.accepts(e))
            continue;
        // Unmapped before the run, so a command that dispatches the same type from execute() does
        // not start itself again.
        if (m.oneShot)
            remove(e.type(), m.command);
        run(m.make, e);
    }
}

void CommandMap::run(const std::function<std::shared_ptr<Command>(Injector&)>& make, Event& e) {
    // inject() and initialize() run inside `make`, before the event is set, so event() throws
    // there.
    std::shared_ptr<Command> cmd = make(*injector_);
    cmd->event_ = &e;
    cmd->context_ = &context_;
    cmd->execute();
}

} // namespace engine::app
