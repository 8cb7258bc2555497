#pragma once
// The demo's sound: a click for the control bar and background music, endlessly repeated, that
// fades over to the next piece on request (through the game's BgmPlayer).
//
// The files come from the assets folder (`<assets>/sound/...`). A file that is missing or cannot
// be decoded is reported in the log once, and that sound stays silent; the demo goes on. Without
// an assets folder the demo has no sound at all.
#include "mkit/sound/MoSound.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Sound;
}

namespace demo {

class DemoSound {
public:
    // The background music, played in this order.
    static constexpr std::array<std::string_view, 5> kMusic = {"bgm0.mp3", "bgm1.mp3", "bgm2.mp3",
                                                               "bgm3.mp3", "loginBgm.mp3"};
    static constexpr std::string_view kClick = "button1.mp3";
    // Files larger than this are not sound files of ours.
    static constexpr std::size_t kMaxFileBytes = 32u << 20;

    // `assetsDir` empty: no sound.
    explicit DemoSound(std::string assetsDir);
    // Stops the music at once (the player is shared; the next user starts it afresh).
    ~DemoSound();
    DemoSound(const DemoSound&) = delete;
    DemoSound& operator=(const DemoSound&) = delete;

    bool enabled() const { return !dir_.empty(); }
    void click();
    // Starts the first piece, or fades the current one out and the next one in.
    void nextMusic();
    // The piece chosen last (an index into kMusic), -1 before the first.
    int musicIndex() const { return index_; }

private:
    // The decoded file, or nullptr after logging why not.
    std::shared_ptr<engine::Sound> load(std::string_view file) const;

    std::string dir_; // <assets>/sound/
    std::shared_ptr<engine::Sound> click_;
    bool clickLoaded_ = false;
    int index_ = -1;
};

} // namespace demo
