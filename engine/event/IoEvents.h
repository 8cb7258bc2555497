#pragma once
// Events of input and output (loading files, sockets): an I/O error with its readable text, and
// progress in bytes.
#include "engine/event/Event.h"

#include <cstdint>
#include <string>

namespace engine {

class IOErrorEvent : public Event {
public:
    explicit IOErrorEvent(std::string text, std::string type = IO_ERROR)
        : Event(std::move(type)), text(std::move(text)) {}
    std::string text;
};

class ProgressEvent : public Event {
public:
    ProgressEvent(std::int64_t loaded, std::int64_t total)
        : Event(PROGRESS), bytesLoaded(loaded), bytesTotal(total) {}
    std::int64_t bytesLoaded, bytesTotal;
};

} // namespace engine
