/*
 * Keeps one background sound running and carries out play, pause, stop and resume by sliding its
 * volume. A public call records in finish_ what is to happen when the fade-out ends, then starts a
 * repeating timer; tick() moves the volume by step_ until it reaches zero or target_, and finish()
 * runs the recorded action. The current level lives in the MoSound, so a fade cut short is picked
 * up from where it stood. startFade() cancels any running fade first, so at most one timer exists.
 */
#include "mkit/sound/BgmPlayer.h"

#include "engine/core/Loop.h"
#include "mkit/utils/debug/CT.h"

#include <climits>
#include <cmath>

namespace mkit {

BgmPlayer::BgmPlayer() {
    setDelay(500, 30);
}

BgmPlayer::~BgmPlayer() {
    cancelFade();
}

void BgmPlayer::setDelay(int d, int frameRate) {
    if (frameRate <= 0 || d <= 0)
        return;
    interval_ = 1000 / frameRate;
    // The share of full volume moved per tick, rounded to hundredths: setDelay(500, 30) gives an
    // interval of 33 and 33 / 500 = 0.066, so 0.07, and a fade from 0 to 1 takes 15 ticks.
    step_ = std::round(static_cast<double>(interval_) / d * 100) / 100;
    if (timer_) { // the running fade keeps going at the new pace
        Fade f = fade_;
        cancelFade();
        startFade(f);
    }
}

void BgmPlayer::cancelFade() {
    fade_ = Fade::None;
    // A timer id counts only on the loop that issued it; on another loop the same number could
    // belong to a different timer.
    if (timer_ && engine::Loop::exists() && engine::Loop::current().serial() == timerLoop_)
        engine::Loop::current().clearTimer(timer_);
    timer_ = 0;
}

void BgmPlayer::startFade(Fade f) {
    cancelFade();
    if (f == Fade::None)
        return;
    fade_ = f;
    auto& loop = engine::Loop::current();
    timerLoop_ = loop.serial();
    std::weak_ptr<int> alive = alive_;
    timer_ = loop.setInterval(
        interval_,
        [this, alive] {
            if (!alive.expired())
                tick();
        },
        "bgm fade");
}

void BgmPlayer::tick() {
    if (fade_ == Fade::In) {
        if (!current_)
            return;
        double v = quick() ? target_ : current_->volume() + step_;
        if (v >= target_) {
            cancelFade();
            current_->setVolume(target_);
            finish();
        } else {
            current_->setVolume(v);
        }
    } else if (fade_ == Fade::Out) {
        if (!current_)
            return;
        double v = quick() ? 0 : current_->volume() - step_;
        if (v <= 0) {
            // The timer ends before finish() runs, so a fade started by the finishing action is
            // not cancelled here.
            cancelFade();
            current_->setVolume(0);
            finish();
        } else {
            current_->setVolume(v);
        }
    }
}

void BgmPlayer::finish() {
    Finish f = finish_;
    switch (f) {
    case Finish::PlayNext:
        playNext();
        break;
    case Finish::PauseMusic:
        pauseMusic();
        break;
    case Finish::StopMusic:
        stopMusic();
        break;
    case Finish::None:
        break;
    }
}

void BgmPlayer::startNow(std::shared_ptr<MoSound> sound, double volume) {
    current_ = std::move(sound);
    // Set before play(), so the first pass already starts at this volume.
    current_->setVolume(volume);
    current_->play(INT_MAX);
}

void BgmPlayer::callOnStop() {
    if (!onStop_)
        return;
    // Cleared before the call: it runs once, and a callback registered from inside it is kept.
    auto fn = std::move(onStop_);
    onStop_ = nullptr;
    fn();
}

void BgmPlayer::playNext() {
    callOnStop();
    if (current_)
        current_->stop();
    status_ = MoSound::STOPPED;
    finish_ = Finish::None;
    auto next = std::move(next_);
    next_.reset();
    if (next) {
        status_ = MoSound::PLAYING;
        startNow(std::move(next), target_);
    }
}

void BgmPlayer::pauseMusic() {
    if (current_)
        current_->pause();
    status_ = MoSound::PAUSED;
    finish_ = Finish::None;
    cancelFade();
}

void BgmPlayer::stopMusic() {
    if (current_)
        current_->stop();
    current_.reset();
    callOnStop();
    finish_ = Finish::None;
    cancelFade();
    status_ = MoSound::STOPPED;
}

void BgmPlayer::play(std::shared_ptr<MoSound> sound, OnStop onStop) {
    if (!sound) {
        CT::trace("[BgmPlayer]播放了为空的BGM!");
        return;
    }
    if (onStop)
        onStop_ = std::move(onStop);
    cancelFade();
    switch (status_) {
    case MoSound::STOPPED:
        status_ = MoSound::PLAYING;
        startNow(std::move(sound), target_);
        startFade(Fade::In); // ends at its first tick: the volume is already at the target
        break;
    case MoSound::PAUSED:
        status_ = MoSound::PLAYING;
        if (current_)
            current_->stop();
        startNow(std::move(sound), 0);
        startFade(Fade::In);
        break;
    default: // playing: fade the current one out, then the new one
        // A second call during the fade replaces next_, so the sound waiting there is dropped
        // unplayed.
        next_ = std::move(sound);
        finish_ = Finish::PlayNext;
        startFade(Fade::Out);
        break;
    }
}

void BgmPlayer::pause() {
    cancelFade();
    if (status_ != MoSound::PLAYING)
        return;
    finish_ = Finish::PauseMusic;
    startFade(Fade::Out);
}

void BgmPlayer::continu() {
    cancelFade();
    if (status_ == MoSound::PAUSED) {
        status_ = MoSound::PLAYING;
        // The fade-out left the stored volume at 0, so the sound resumes silent and climbs from
        // there.
        if (current_)
            current_->continu();
        startFade(Fade::In);
    } else if (status_ == MoSound::PLAYING && current_ && current_->volume() < target_) {
        // A fade-out was cut short: its pending action is dropped, or the end of this fade-in
        // would still pause, stop or switch the sound.
        finish_ = Finish::None;
        next_.reset();
        startFade(Fade::In);
    }
}

void BgmPlayer::stop(OnStop onStop) {
    if (onStop)
        onStop_ = std::move(onStop);
    cancelFade();
    if (status_ == MoSound::PLAYING) {
        finish_ = Finish::StopMusic;
        startFade(Fade::Out);
    } else if (status_ == MoSound::PAUSED) {
        stopMusic();
    }
}

void BgmPlayer::setVolume(double v) {
    target_ = v;
    if (current_ && current_->volume() > v)
        current_->setVolume(v);
}

} // namespace mkit
