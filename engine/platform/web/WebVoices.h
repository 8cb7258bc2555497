#pragma once
// The browser mixer's book of passes ("voices"): as many slots as the desktop's mixer has
// channels, each pass in one under an id of its own that is never given again. A word from the
// page about a pass (its end) names the id: one about a pass that was stopped meanwhile finds
// nothing, never the next pass in the same slot.
//
// Until the page's audio runs (browsers start it on the first click or key), a pass is silent and
// keeps time on the loop's clock as the desktop's null backend does. When the audio starts, each
// silent pass with time left starts sounding where the clock has brought it; one that reached
// its end meanwhile is over (its end comes from the loop, as the desktop's would).
#include <cstdint>
#include <vector>

namespace engine::web {

struct Voice {
    std::uint32_t id = 0;
    double offsetMs = 0;   // where in the sound the pass started
    double startedAt = 0;  // loop time of that start
    double lengthMs = 0;   // the sound's length
    bool sounding = false; // handed to the page's audio; false: silent until the audio runs
    // Milliseconds from the sound's start at loop time `now`, at most the length.
    double position(double now) const;
};

class WebVoices {
public:
    explicit WebVoices(int slots);
    int slots() const { return static_cast<int>(slots_.size()); }
    int busy() const;

    // A new pass at loop time `now`: its id, or 0 when every slot is taken.
    std::uint32_t begin(double offsetMs, double lengthMs, double now, bool sounding);
    // The pass of that id while it has its slot; nullptr once it ended (or for 0).
    Voice* find(std::uint32_t id);
    // Gives the slot of that pass back; nothing for an id that already ended.
    void end(std::uint32_t id);

    // The page's audio began to run at `now`: the silent passes with time left, in slot order,
    // each marked sounding, with the position it starts at.
    struct Start {
        std::uint32_t id;
        double positionMs;
    };
    std::vector<Start> startSilent(double now);

private:
    std::vector<Voice> slots_; // id 0: free
    std::uint32_t next_ = 1;
};

} // namespace engine::web
