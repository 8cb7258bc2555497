#pragma once
// One captured animation: a fixed-length list of frames (0-based here, 1-based in the clips).
// The same frame object may stand at several consecutive positions.
#include "mkit/display/struct/IFrame.h"
#include "mkit/interfaces/IDispose.h"

#include <set>
#include <string>
#include <vector>

namespace mkit {

class FrameCollector : public IDispose {
public:
    explicit FrameCollector(std::string label = "", std::size_t length = 1)
        : label(std::move(label)), frames_(length) {}
    std::string label;
    std::shared_ptr<IFrame> get(std::size_t i) const {
        return i < frames_.size() ? frames_[i] : nullptr;
    }
    void set(std::size_t i, std::shared_ptr<IFrame> f) {
        if (i < frames_.size())
            frames_[i] = std::move(f);
    }
    std::size_t length() const { return frames_.size(); }
    // Releases the pixels of every frame, each frame object once.
    void dispose() override {
        std::set<const IFrame*> done;
        for (auto& f : frames_) {
            if (!f || !done.insert(f.get()).second)
                continue;
            if (auto d = std::dynamic_pointer_cast<IDispose>(f))
                d->dispose();
            else if (auto b = f->bitmapData())
                b->dispose();
        }
    }

private:
    std::vector<std::shared_ptr<IFrame>> frames_;
};

} // namespace mkit
