/*
 * Builds an event in its undispatched state, without target, phase or stop flags.
 */
#include "engine/event/Event.h"

namespace engine {

Event::Event(std::string type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

} // namespace engine
