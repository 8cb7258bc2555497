#pragma once
// One loaded sound with play, pause, resume and stop, a number of passes, volume and pan.
// Sends "soundComplete" at the end of every pass; passes restart from the beginning.
#include "engine/event/EventDispatcher.h"
#include "engine/media/Sound.h"

#include <memory>
#include <string>

namespace mkit {

class MoSound : public engine::EventDispatcher {
public:
    static constexpr int STOPPED = 0, PLAYING = 1, PAUSED = 2;

    MoSound(std::string name, std::shared_ptr<engine::Sound> sound);
    ~MoSound() override;

    void play(int loops = 1);
    void continu();
    void pause();
    void stop();

    double volume() const;
    void setVolume(double v);
    double pan() const;
    void setPan(double p);

    const std::string& name() const { return name_; }
    const std::shared_ptr<engine::Sound>& sound() const { return sound_; }
    const std::shared_ptr<engine::SoundChannel>& soundChannel() const { return channel_; }
    int loops() const { return loops_; }
    double position() const { return position_; }
    int status() const { return status_; }

private:
    void start();
    void dropChannel();
    void onPassComplete(engine::Event& e);

    std::string name_;
    std::shared_ptr<engine::Sound> sound_;
    std::shared_ptr<engine::SoundChannel> channel_;
    double volume_ = 1, pan_ = 0; // the settings of the next started pass
    int loops_ = 0;
    double position_ = 0;
    int status_ = STOPPED;
};

} // namespace mkit
