/*
 * Plays a timeline of frames, numbered from 1, by rebuilding its children and graphics for the
 * current one. Ticks, jumps and the first addFrame() all go through show(), which places children,
 * draws, then runs the frame's scripts. Listeners and scripts may call show() again from inside
 * it, so it compares current_ with its own frame after such calls and gives way if they differ.
 * updateTicking() keeps the ENTER_FRAME listener in step with playing_ and the frame count.
 */
#include "engine/display/Clip.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace engine {

Clip::~Clip() = default;

void Clip::addFrame(Frame frame) {
    // Counted before the frame is stored: with two frames present, the new label belongs to frame
    // 3.
    if (!frame.label.empty())
        labels_.push_back({frame.label, totalFrames() + 1});
    frames_.push_back(std::move(frame));
    if (current_ == 0)
        show(1);
    updateTicking();
}

void Clip::addFrameScript(int frame, std::function<void()> script) {
    if (frame < 1)
        throw std::invalid_argument("frame scripts start at frame 1");
    if (script)
        scripts_[frame].push_back(std::move(script));
}

std::string Clip::currentLabel() const {
    // Labels are added in frame order, so the last match is the nearest one at or before the
    // current frame. With labels on 1 and 5, frame 4 reports the one on 1.
    std::string out;
    for (auto& l : labels_)
        if (l.frame <= current_)
            out = l.name;
    return out;
}

std::string Clip::currentFrameLabel() const {
    if (current_ < 1 || current_ > totalFrames())
        return "";
    return frames_[current_ - 1].label;
}

int Clip::frameOf(const std::string& label) const {
    for (auto& l : labels_)
        if (l.name == label)
            return l.frame;
    throw std::invalid_argument("frame label " + label + " not found in clip " + name());
}

void Clip::play() {
    playing_ = true;
    updateTicking();
}

void Clip::stop() {
    playing_ = false;
    updateTicking();
}

void Clip::gotoAndStop(int frame) {
    // Set before show(), so that a frame script calling play() has the last word.
    playing_ = false;
    updateTicking();
    show(frame);
}
void Clip::gotoAndStop(const std::string& label) {
    gotoAndStop(frameOf(label));
}

void Clip::gotoAndPlay(int frame) {
    playing_ = true;
    updateTicking();
    show(frame);
}
void Clip::gotoAndPlay(const std::string& label) {
    gotoAndPlay(frameOf(label));
}

void Clip::nextFrame() {
    gotoAndStop(current_ + 1);
}
void Clip::prevFrame() {
    gotoAndStop(current_ - 1);
}

void Clip::updateTicking() {
    bool want = playing_ && totalFrames() > 1;
    if (want == ticking_)
        return;
    ticking_ = want;
    auto cb = engine::bind(this, &Clip::onTick);
    if (want)
        addEventListener(Event::ENTER_FRAME, cb);
    else
        removeEventListener(Event::ENTER_FRAME, cb);
}

void Clip::onTick(Event&) {
    if (!playing_ || totalFrames() < 2)
        return;
    show(current_ >= totalFrames() ? 1 : current_ + 1);
}

void Clip::show(int frame) {
    if (frames_.empty())
        return;
    // Out of range targets stop at the ends, so prevFrame() on frame 1 stays there.
    frame = std::clamp(frame, 1, totalFrames());
    if (frame == current_ && showing_ == 0)
        return; // already there: scripts do not run again
    ++showing_;
    // Lowers the nesting count on every way out, early returns and exceptions included.
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{showing_};
    const Frame& f = frames_[frame - 1];
    bool oldDrew = drewGraphics_;
    current_ = frame;

    // Children of the timeline: keep the keys both frames place, drop the others, make new ones.
    std::unordered_set<std::string> wanted;
    for (auto& p : f.placements)
        wanted.insert(p.key);
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (!wanted.count(it->first)) {
            // This copy keeps the child alive after its entry is erased, until removeChild() is
            // done.
            auto child = it->second;
            it = instances_.erase(it);
            if (child && child->parent() == this)
                removeChild(child.get());
        } else {
            ++it;
        }
    }
    int index = 0;
    for (auto& p : f.placements) {
        auto& slot = instances_[p.key];
        if (slot && slot->parent() != this)
            slot.reset(); // taken away by code: make it anew
        if (!slot) {
            if (!p.factory)
                continue;
            slot = p.factory();
            if (!slot)
                continue;
        }
        auto child = slot;
        if (!p.name.empty())
            child->setName(p.name);
        child->setMatrix(p.matrix);
        child->setAlpha(p.alpha);
        child->setVisible(p.visible);
        // A child already here counts in numChildren(), so its last valid index is one less than
        // for a new child, which may be appended.
        if (child->parent() == this)
            setChildIndex(child.get(), std::min(index, numChildren() - 1));
        else
            addChildAt(child, std::min(index, numChildren()));
        if (current_ != frame)
            return; // a listener of "added" jumped elsewhere
        ++index;
    }

    if (f.draw) {
        graphics().clear();
        f.draw(graphics());
        drewGraphics_ = true;
    } else if (oldDrew) {
        graphics().clear();
        drewGraphics_ = false;
    }

    auto it = scripts_.find(frame);
    // From the eighth nested show() on, scripts are left out, which ends two frames whose scripts
    // keep jumping to each other.
    if (it != scripts_.end() && showing_ < 8) {
        // A copy, because a script may add another to this frame and so move the list being
        // walked.
        auto scripts = it->second;
        for (auto& s : scripts) {
            s();
            if (current_ != frame)
                return; // the script jumped
        }
    }
}

} // namespace engine
