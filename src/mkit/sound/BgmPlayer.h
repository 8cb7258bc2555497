#pragma once
// The background music: one piece at a time, played endlessly, changed, paused and stopped with
// volume fades driven by a repeating timer.
#include "mkit/sound/MoSound.h"
#include "mkit/utils/core/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mkit {

class BgmPlayer : public SingletonOf<BgmPlayer> {
public:
    static constexpr const char* MODE_TWEEN = "t";
    static constexpr const char* MODE_QUICK = "q";
    using OnStop = std::function<void()>;

    BgmPlayer();
    ~BgmPlayer() override;

    void play(std::shared_ptr<MoSound> sound, OnStop onStop = nullptr);
    void pause();
    void continu();
    void stop(OnStop onStop = nullptr);
    bool playing() const { return status_ == MoSound::PLAYING; }
    int status() const { return status_; }
    void setDelay(int d, int frameRate);
    double volume() const { return target_; }
    void setVolume(double v);

    std::string mode = MODE_TWEEN;
    const std::shared_ptr<MoSound>& mysound() const { return current_; }
    int stepInterval() const { return interval_; }
    double step() const { return step_; }

private:
    enum class Fade { None, In, Out };
    enum class Finish { None, PlayNext, PauseMusic, StopMusic };

    void cancelFade();
    void startFade(Fade f);
    void tick();
    void finish();
    void startNow(std::shared_ptr<MoSound> sound, double volume);
    void playNext();
    void pauseMusic();
    void stopMusic();
    void callOnStop();
    bool quick() const { return mode == MODE_QUICK; }

    std::shared_ptr<MoSound> current_, next_;
    int status_ = MoSound::STOPPED;
    Finish finish_ = Finish::None;
    Fade fade_ = Fade::None;
    double target_ = 1;
    OnStop onStop_;
    int interval_ = 33;
    double step_ = 0.07;
    std::uint64_t timer_ = 0;
    std::uint64_t timerLoop_ = 0;
    // The fade timer holds this weakly: it never calls a destroyed player.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace mkit
