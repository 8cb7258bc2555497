#pragma once
// An event that carries a payload of any type.
#include "engine/event/Event.h"

#include <any>
#include <string>

namespace mkit {

class MoEvent : public engine::Event {
public:
    explicit MoEvent(std::string type, std::any data = {}, bool bubbles = false,
                     bool cancelable = false)
        : engine::Event(std::move(type), bubbles, cancelable), data(std::move(data)) {}

    bool hasData() const { return data.has_value(); }
    // The payload as T; throws std::bad_any_cast when it holds something else.
    template <class T> const T& dataAs() const { return std::any_cast<const T&>(data); }
    // The payload as T, or nullptr.
    template <class T> const T* dataIf() const { return std::any_cast<T>(&data); }

    std::any data;
};

} // namespace mkit
