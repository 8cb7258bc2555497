#include "engine/display/FrameBroadcast.h"

#include "engine/core/Loop.h"
#include "engine/display/DisplayObject.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
// Display objects held by services that live until exit die after the state below; they must
// not touch it then. A plain bool stays valid through the whole exit.
bool stateGone = false;
struct State {
    ~State() { stateGone = true; }
    std::vector<std::weak_ptr<DisplayObject>> objects;
    std::vector<const DisplayObject*> keys;
    std::uint64_t loop = 0;
    std::vector<std::shared_ptr<DisplayObject>> batch;
    std::uint64_t handler = 0;
};
State& state() {
    static State s;
    return s;
}
void ensureHandler() {
    auto& s = state();
    if (!Loop::exists())
        return;
    Loop& loop = Loop::current();
    if (s.loop == loop.serial() && s.handler)
        return;
    s.loop = loop.serial();
    s.handler = loop.addFrameHandler(
        0, [] { FrameBroadcast::tick(); }, Event::ENTER_FRAME);
}
} // namespace

void FrameBroadcast::add(const std::shared_ptr<DisplayObject>& obj) {
    if (stateGone)
        return;
    auto& s = state();
    ensureHandler();
    s.objects.push_back(obj);
    s.keys.push_back(obj.get());
}

void FrameBroadcast::remove(const DisplayObject* obj) {
    if (stateGone)
        return;
    auto& s = state();
    auto it = std::find(s.keys.begin(), s.keys.end(), obj);
    if (it == s.keys.end())
        return;
    auto i = it - s.keys.begin();
    s.keys.erase(it);
    s.objects.erase(s.objects.begin() + i);
}

void FrameBroadcast::tick() {
    auto& s = state();
    std::size_t n = s.objects.size();
    if (n == 0)
        return;
    // The list is reused between ticks; a listener that runs the loop starts a tick inside this
    // one, which must not touch the list being walked here.
    auto batch = std::move(s.batch);
    batch.clear();
    for (std::size_t i = 0; i < n && i < s.objects.size(); ++i)
        if (auto o = s.objects[i].lock())
            batch.push_back(std::move(o));
    Event e(Event::ENTER_FRAME);
    for (auto& o : batch) {
        if (!o->hasEventListener(Event::ENTER_FRAME))
            continue;
        Loop::guard(Event::ENTER_FRAME, [&] { o->dispatchEvent(e); });
    }
    batch.clear();
    if (batch.capacity() > s.batch.capacity())
        s.batch = std::move(batch);
}

void FrameBroadcast::attachToLoop() {
    ensureHandler();
}

std::size_t FrameBroadcast::size() {
    return state().objects.size();
}

} // namespace engine
