#pragma once
// A Sprite with a timeline: numbered frames (from 1) of child placements, frame labels, and
// playback at one frame per frame tick.
//
// Building one (what the skin library does for each vector symbol):
//
//   auto clip = engine::make<engine::Clip>();
//   engine::Clip::Frame f;
//   f.label = "up";
//   f.placements.push_back({.key = "bg", .factory = makeBg, .name = "bg", .matrix = m});
//   f.draw = [](engine::Graphics& g) { g.beginFill(0x336699); g.drawRect(0, 0, 80, 24); };
//   clip->addFrame(std::move(f));
//
// * A placement's `key` names an instance on the timeline: where consecutive (or jumped-between)
//   frames both place a key, the child stays the same object and takes the new frame's matrix,
//   alpha, visibility and name. A key missing from the new frame removes its child; a new key is
//   made with its factory. Timeline children are stacked in placement order at the bottom;
//   children added by code stay above them.
// * `draw`, when a frame has one, redraws the clip's own Graphics on entering that frame (the
//   graphics are cleared first). Frames without `draw` leave the graphics alone unless the frame
//   being left had drawn them.
// * A clip plays from its creation, as in the classic runtime, once it has more than one frame;
//   it loops at the end. Call `stop()` or `gotoAndStop()` to hold it.
// * Frame numbers out of range are clamped; an unknown label throws std::invalid_argument.
// * Frame scripts run each time their frame is entered (by playing or by a goto), after the frame
//   is built.
#include "engine/core/Geometry.h"
#include "engine/display/Sprite.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Clip : public Sprite {
public:
    struct Placement {
        std::string key;
        std::function<std::shared_ptr<DisplayObject>()> factory;
        std::string name;
        Matrix matrix;
        double alpha = 1;
        bool visible = true;
    };
    struct Frame {
        std::vector<Placement> placements;
        std::string label;
        std::function<void(Graphics&)> draw;
    };
    struct FrameLabel {
        std::string name;
        int frame;
    };

    Clip() = default;
    ~Clip() override;

    // Appends a frame; the first one is shown at once.
    void addFrame(Frame frame);
    void addFrameScript(int frame, std::function<void()> script);

    int currentFrame() const { return current_; }
    int totalFrames() const { return static_cast<int>(frames_.size()); }
    // The label of the current frame or of the nearest labelled frame before it ("" if none).
    std::string currentLabel() const;
    // The label of the current frame itself ("" if it has none).
    std::string currentFrameLabel() const;
    const std::vector<FrameLabel>& currentLabels() const { return labels_; }
    bool isPlaying() const { return playing_; }

    void play();
    void stop();
    void gotoAndStop(int frame);
    void gotoAndStop(const std::string& label);
    void gotoAndPlay(int frame);
    void gotoAndPlay(const std::string& label);
    void nextFrame();
    void prevFrame();

    // The skin symbol the clip was made from and that symbol's nine-slice grid, in the clip's own
    // space (the skin library sets them; clips built in code have neither). Components name the
    // symbol in their traces and scale the grid.
    const std::string& symbolName() const { return symbolName_; }
    const std::optional<Rectangle>& scale9Grid() const { return scale9Grid_; }
    void setSymbol(std::string name, std::optional<Rectangle> grid) {
        symbolName_ = std::move(name);
        scale9Grid_ = grid;
    }

private:
    int frameOf(const std::string& label) const;
    void show(int frame);
    void updateTicking();
    void onTick(Event&);

    std::vector<Frame> frames_;
    std::vector<FrameLabel> labels_;
    std::map<int, std::vector<std::function<void()>>> scripts_;
    std::unordered_map<std::string, std::shared_ptr<DisplayObject>> instances_;
    int current_ = 0;
    bool playing_ = true;
    bool ticking_ = false;
    bool drewGraphics_ = false;
    int showing_ = 0; // nesting of show() (frame scripts may jump)
    std::string symbolName_;
    std::optional<Rectangle> scale9Grid_;
};

} // namespace engine
