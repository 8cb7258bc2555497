/*
 * Plays a sound pass by pass, each pass on a fresh mixer channel. Volume, pan and position are
 * kept here between channels, so start() can hand them to the next one: pause() saves the position
 * and gives up the channel, and continu() plays on from there. When a pass ends by itself,
 * onPassComplete() counts it off and starts the next from position 0.
 */
#include "mkit/sound/MoSound.h"

namespace mkit {

MoSound::MoSound(std::string name, std::shared_ptr<engine::Sound> sound)
    : name_(std::move(name)), sound_(std::move(sound)) {}

MoSound::~MoSound() {
    if (channel_) {
        channel_->removeEventListener(engine::Event::SOUND_COMPLETE,
                                      engine::bind(this, &MoSound::onPassComplete));
        channel_->stop();
    }
}

void MoSound::start() {
    channel_ = engine::Mixer::instance().play(sound_, position_, volume_, pan_);
    if (!channel_) {
        // The mixer refused the pass (no channel free, nothing to play): the sound is stopped.
        status_ = STOPPED;
        position_ = 0;
        loops_ = 0;
        return;
    }
    channel_->addEventListener(engine::Event::SOUND_COMPLETE,
                               engine::bind(this, &MoSound::onPassComplete));
}

void MoSound::dropChannel() {
    if (!channel_)
        return;
    auto c = std::move(channel_);
    // The listener goes before stop(), so cutting a channel off cannot count as a completed pass.
    c->removeEventListener(engine::Event::SOUND_COMPLETE,
                           engine::bind(this, &MoSound::onPassComplete));
    c->stop();
}

void MoSound::play(int loops) {
    if (status_ != STOPPED)
        stop();
    status_ = PLAYING;
    loops_ = loops;
    start();
}

void MoSound::onPassComplete(engine::Event&) {
    // Keep this object alive while listeners of "soundComplete" run.
    auto keep = weak_from_this().lock();
    channel_.reset();
    status_ = STOPPED;
    position_ = 0;
    // With play(3) the count goes 2, 1, 0 and the sound completes three times; play(0) still plays
    // one pass. The next pass starts before the event is sent, so listeners find the sound already
    // playing again.
    loops_ -= 1;
    if (loops_ > 0)
        play(loops_);
    engine::Event done(engine::Event::SOUND_COMPLETE);
    dispatchEvent(done);
}

void MoSound::pause() {
    if (status_ != PLAYING)
        return;
    status_ = PAUSED;
    position_ = channel_ ? channel_->position() : position_;
    dropChannel();
}

void MoSound::continu() {
    if (status_ != PAUSED)
        return;
    status_ = PLAYING;
    start();
}

void MoSound::stop() {
    if (status_ == STOPPED)
        return;
    status_ = STOPPED;
    position_ = 0;
    loops_ = 0;
    dropChannel();
}

double MoSound::volume() const {
    return channel_ ? channel_->volume() : volume_;
}

void MoSound::setVolume(double v) {
    volume_ = v;
    if (channel_)
        channel_->setVolume(v);
}

double MoSound::pan() const {
    return channel_ ? channel_->pan() : pan_;
}

void MoSound::setPan(double p) {
    pan_ = p;
    if (channel_)
        channel_->setPan(p);
}

} // namespace mkit
