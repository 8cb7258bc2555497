#pragma once
// A command: made for one event, given the event and what it needs (`inject`), run once.
#include "engine/event/Event.h"

#include <stdexcept>

namespace engine::app {

class Context;

class Command {
public:
    virtual ~Command() = default;
    virtual void execute() = 0;

    // The event that triggered the command; valid during execute().
    Event& event() const {
        if (!event_)
            throw std::logic_error("the command has no event");
        return *event_;
    }
    template <class E> E& eventAs() const {
        auto* e = dynamic_cast<E*>(&event());
        if (!e)
            throw std::logic_error("the command got an event of another class");
        return *e;
    }
    Context& context() const { return *context_; }

private:
    friend class CommandMap;
    Event* event_ = nullptr;
    Context* context_ = nullptr;
};

} // namespace engine::app
