#pragma once
// Sends "enterFrame" on every frame tick to every display object that listens for it, on the
// stage or not. Objects register themselves when they gain their first enter-frame listener.
#include <memory>

namespace engine {

class DisplayObject;

class FrameBroadcast {
public:
    static void add(const std::shared_ptr<DisplayObject>& obj);
    static void remove(const DisplayObject* obj);
    // One tick: dispatches the event to each registered object (those registered during the tick
    // wait for the next one). An exception in one listener is logged and the others still run.
    static void tick();
    static std::size_t size();
    // Makes sure the current loop drives the broadcast (stages call it when they start).
    static void attachToLoop();
};

} // namespace engine
