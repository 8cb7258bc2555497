#pragma once
// The root of the display tree: its size, colour and frame rate, keyboard focus, the render
// request, the damaged regions of the next frame, and the door for input from a backend.
#include "engine/display/DisplayContainer.h"
#include "engine/display/InputEvents.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class BitmapData;
class InteractiveObject;

struct KeyModifiers {
    bool ctrl = false, shift = false, alt = false;
};

class Stage : public DisplayContainer {
public:
    // The place of the stage's render pass among the loop's frame phases (Loop::addFrameHandler):
    // after enter-frame (0), tweens (10) and hover (50); a phase above it sees the frame drawn.
    static constexpr int kRenderFrameOrder = 100;
    Stage(int width, int height);
    ~Stage() override;
    // Registers the stage's frame phase with the current loop (called by make<Stage>).
    void initialize();

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // A new size (from the window): damages everything and dispatches "resize".
    void resize(int width, int height);
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb);
    double frameRate() const;
    void setFrameRate(double fps);
    // Kept for the game's stage setup; this engine never scales the stage.
    const std::string& scaleMode() const { return scaleMode_; }
    void setScaleMode(std::string m) { scaleMode_ = std::move(m); }
    const std::string& align() const { return align_; }
    void setAlign(std::string a) { align_ = std::move(a); }

    // Keyboard focus (an input field, or none).
    std::shared_ptr<InteractiveObject> focus() const { return focus_.lock(); }
    void setFocus(const std::shared_ptr<InteractiveObject>& obj);

    // Asks for one "render" event, to every object on the stage that listens, before the next draw.
    void invalidate() { renderRequested_ = true; }

    double stageMouseX() const { return mouseX_; }
    double stageMouseY() const { return mouseY_; }

    // --- frames
    // Render event, drawing of the damaged regions, presenting. Called once per frame tick.
    void renderFrame();
    // The back buffer (the stage as last drawn).
    const std::shared_ptr<BitmapData>& backBuffer() const { return back_; }
    // Redraw everything on every frame (for comparisons); off by default.
    void setAlwaysRedrawAll(bool v) { redrawAll_ = v; }
    // Rectangles drawn by the last frame (empty when nothing changed).
    const std::vector<Rectangle>& lastDrawn() const { return lastDrawn_; }
    // Damage tracking (called by display objects).
    void damage(const Rectangle& globalRect);
    void addPending(const std::shared_ptr<DisplayObject>& obj);

    // --- input from a backend (stage coordinates)
    // Buttons: 0 left, 1 middle, 2 right. Mouse events carry the modifiers of the last key event.
    // Over/out and roll events follow the pointer on every move, and also at the next frame when
    // the tree under a still pointer changed.
    void injectMouseMove(double x, double y);
    void injectMouseDown(double x, double y, int button = 0);
    void injectMouseUp(double x, double y, int button = 0);
    void injectMouseWheel(double x, double y, int delta);
    void injectMouseLeave();
    void injectKeyDown(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods = {});
    void injectKeyUp(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods = {});
    void injectTextInput(const std::string& utf8);
    void injectTextEditing(const std::string& utf8, int cursor, int length);
    const KeyModifiers& modifiers() const { return mods_; }

    // The topmost interactive object that takes the mouse at a stage point (or the stage).
    std::shared_ptr<InteractiveObject> objectUnderPoint(double x, double y);

private:
    void broadcastRender();
    void updateHover(bool force);
    void moveFocusByTab(bool backwards);
    std::shared_ptr<InteractiveObject> pickTarget(double x, double y);
    void sendMouse(const std::shared_ptr<InteractiveObject>& target, const char* type, bool bubbles,
                   int delta = 0, const std::shared_ptr<InteractiveObject>& related = nullptr);
    void focusOnClick(const std::shared_ptr<InteractiveObject>& target);
    std::shared_ptr<InteractiveObject> keyTarget();
    void ensureHoverTicker();
    void hoverTick();

    // Removes the next-frame hover check from its loop when the stage goes.
    struct HoverTicker {
        std::uint64_t handler = 0, loopSerial = 0;
        HoverTicker() = default;
        HoverTicker(const HoverTicker&) = delete;
        HoverTicker& operator=(const HoverTicker&) = delete;
        ~HoverTicker();
    };

    int width_, height_;
    std::uint32_t color_ = 0xffffff;
    std::string scaleMode_ = "noScale", align_ = "TL";
    std::weak_ptr<InteractiveObject> focus_;
    bool renderRequested_ = false;
    bool redrawAll_ = false;
    bool fullDamage_ = true;
    std::vector<Rectangle> damage_;
    std::vector<std::weak_ptr<DisplayObject>> pending_;
    std::vector<Rectangle> lastDrawn_;
    std::shared_ptr<BitmapData> back_;
    std::uint64_t frameHandler_ = 0;
    std::uint64_t loopSerial_ = 0;

    double mouseX_ = 0, mouseY_ = 0;
    bool buttonDown_ = false;
    std::weak_ptr<InteractiveObject> hover_;
    std::vector<std::weak_ptr<InteractiveObject>>
        rolled_; // objects the pointer is over, root first
    std::weak_ptr<InteractiveObject> pressed_;
    double lastClickTime_ = -1e9;
    std::weak_ptr<InteractiveObject> lastClicked_;
    std::weak_ptr<InteractiveObject> rightPressed_;
    std::weak_ptr<InteractiveObject> middlePressed_;
    bool pointerInside_ = false;
    std::uint64_t pickedRevision_ = 0;
    KeyModifiers mods_;
    HoverTicker hoverTicker_;
};

} // namespace engine
