#pragma once
// The engine demo: a landscape, 40 portraits to drag around (the one under the pointer glows, one
// glides back and forth on its own) and a control bar of shape buttons: pause/resume the glide,
// scatter the portraits, put them back in rows, and go over to the next background music. Every
// press of a bar button clicks. At the top left an input field takes typed, composed (input method)
// and pasted text. The fifth button opens the toolkit's panel (DemoPanel) over the scene, in the
// panel layer above everything else; its tip goes into the tip layer above that.
//
// Dragging listens for "mouseDown" on a portrait and for "mouseMove"/"mouseUp" on the stage, so
// it follows the pointer even when the pointer runs ahead of the portrait.
#include "DemoPanel.h"
#include "DemoSound.h"
#include "ShapeButton.h"

#include "engine/display/Sprite.h"
#include "engine/text/TextField.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace demo {

class DemoScene : public engine::Sprite {
public:
    static constexpr int kWidth = 900, kHeight = 600, kPortraits = 40;
    static constexpr int kPortraitW = 64, kPortraitH = 80;
    static constexpr double kBarHeight = 56;
    static constexpr double kEntryWidth = 320;

    // `assetsDir`: where the sounds are (`<assetsDir>/sound/`); empty: a silent demo. The music
    // starts when the scene first comes onto the stage.
    explicit DemoScene(std::string assetsDir = {});
    void initialize(); // builds the scene (called by make)

    const std::vector<std::shared_ptr<engine::Sprite>>& portraits() const { return portraits_; }
    // The portrait that glides on its own (a tween back and forth).
    const std::shared_ptr<engine::Sprite>& glider() const { return portraits_.front(); }
    bool gliding() const { return gliding_; }
    std::shared_ptr<engine::Sprite> dragged() const { return dragged_.lock(); }

    // Whether a portrait is shown highlighted (the pointer is over it).
    bool highlighted(const engine::Sprite& portrait) const;

    const std::shared_ptr<engine::TextField>& entry() const { return entry_; }
    const DemoSound& sound() const { return sound_; }

    // The picture the panel shows (an http(s) address; the local picture site by default).
    static constexpr const char* kPicture = "http://127.0.0.1:8080/pics/players/hero01.png";
    void setPictureUrl(std::string url) { pictureUrl_ = std::move(url); }
    // Pops the panel (once the scene is on the stage); the one shown, or none.
    std::shared_ptr<DemoPanel> openPanel();
    std::shared_ptr<DemoPanel> panel() const { return panel_.lock(); }

    void setGliding(bool on);
    void scatter();
    void arrange();

private:
    std::shared_ptr<engine::Sprite> makePortrait(int index);
    void buildControlBar();
    void buildEntry();
    // The one place that decides how a highlighted portrait looks.
    void highlight(engine::Sprite& portrait, bool on);

    void onAddedToStage(engine::Event&);
    void onRemovedFromStage(engine::Event&);
    // One leg of the glide, to the right end or back to the left; the next leg follows it.
    void glide(bool rightwards);
    void restartGlide();
    void onStageMouseMove(engine::Event&);
    void onStageMouseUp(engine::Event&);

    std::shared_ptr<engine::Sprite> layer_; // the portraits, drawn above the landscape
    std::vector<std::shared_ptr<engine::Sprite>> portraits_;
    std::shared_ptr<ShapeButton> playButton_;
    std::shared_ptr<engine::TextField> entry_;
    std::shared_ptr<engine::Filter> glow_; // shared by whichever portrait is highlighted
    std::weak_ptr<engine::Sprite> dragged_;
    engine::Point dragOffset_;
    bool gliding_ = true;
    double glideLeft_ = 0, glideRight_ = 0;
    std::mt19937 rng_{2024};
    DemoSound sound_;
    bool musicStarted_ = false;
    std::string assets_;
    std::string pictureUrl_ = kPicture;
    std::shared_ptr<engine::Sprite> panels_, tips_;
    std::weak_ptr<DemoPanel> panel_;
};

} // namespace demo
