#pragma once
// The browser drives the engine's loop: one turn per animation frame (WebPlatform), and one more
// soon after a network callback, so that replies are handled even where the browser holds the
// frames back (a tab in the background gets no animation frames, only slowed timers).
namespace engine {
class Loop;
}

namespace engine::web {

// One turn of Loop::current() that waits for nothing; does nothing inside a turn already (or
// without a loop).
void turnLoopNow();
// The same on a later task of the browser (setTimeout 0), never inside the caller.
void turnLoopSoon();

} // namespace engine::web
