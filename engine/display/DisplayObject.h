#pragma once
// The base of everything on screen: transform, opacity, visibility, colour transform, filters,
// bounds, hit tests and the capture/target/bubble dispatch along the display path.
//
// Display objects live in std::shared_ptr (make them with `engine::make<T>(...)`). A container
// owns its children; `parent()` and `stage()` are non-owning back pointers that the tree clears
// when an object leaves.
#include "engine/core/Geometry.h"
#include "engine/display/Filter.h"
#include "engine/event/EventDispatcher.h"
#include "engine/pixel/ColorTransform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace engine {

class DisplayContainer;
class Stage;
struct RenderCache;

template <class T, class... A> std::shared_ptr<T> make(A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    if constexpr (requires { p->initialize(); })
        p->initialize();
    return p;
}

class DisplayObject : public EventDispatcher {
public:
    DisplayObject();
    ~DisplayObject() override;

    // --- transform
    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v);
    void setScaleY(double v);
    double rotation() const { return rotation_; } // degrees
    void setRotation(double degrees);
    // The local transform. Setting it keeps its skew until a component (x, scale, ...) is set.
    const Matrix& matrix() const { return matrix_; }
    void setMatrix(const Matrix& m);
    // Displayed size in the parent's space. Writing scales the object.
    double width() const;
    double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // --- appearance
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    const ColorTransform& colorTransform() const { return colorTransform_; }
    void setColorTransform(const ColorTransform& ct);
    const std::vector<std::shared_ptr<Filter>>& filters() const { return filters_; }
    // Keeps copies of the filters (as the classic runtime does): changing a filter afterwards has
    // no effect until the list is set again.
    void setFilters(std::vector<std::shared_ptr<Filter>> filters);
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool v);
    // Clips the object to a rectangle of its own space and shifts it by the rectangle's origin.
    const std::optional<Rectangle>& scrollRect() const { return scrollRect_; }
    void setScrollRect(std::optional<Rectangle> r);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // --- tree
    DisplayContainer* parent() const { return parent_; }
    Stage* stage() const { return stage_; }
    bool onStage() const { return stage_ != nullptr; }
    // The topmost ancestor (itself when it has no parent).
    DisplayObject* root();
    // Removes the object from its parent, if any.
    void removeFromParent();

    // --- geometry
    // Bounds of the object (content and children) in the space of `targetSpace`; nullptr means
    // the global (stage) space.
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    // Bounds of content and children in the object's own space (no filters).
    virtual Rectangle localBounds() const { return contentBounds(); }
    // Bounds of the object's own drawing (graphics, bitmap, text), own space.
    virtual Rectangle contentBounds() const { return {}; }
    // Local space -> global (stage) space.
    Matrix concatenatedMatrix() const;
    // The local transform preceded by the scrollRect shift: maps the space the object draws in
    // to its parent's space.
    Matrix displayMatrix() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;
    double mouseX() const;
    double mouseY() const;
    // Global point hit test: by bounds, or by the drawn shape when shapeFlag is true.
    bool hitTestPoint(double globalX, double globalY, bool shapeFlag = false) const;
    bool hitTestObject(const DisplayObject& other) const;
    // Whether the object's own content is hit at a point of its own space.
    virtual bool hitTestContent(Point local, bool shapeFlag) const;

    // --- rendering
    // Draws the object's own content in its own space (cr's matrix is set by the renderer).
    virtual void drawContent(cairo_t* /*cr*/) const {}
    // Draws the own content with an opacity below 1. The default paints through a Cairo group;
    // shapes and bitmaps override it to paint directly.
    virtual void drawContentWithAlpha(cairo_t* cr, double alpha) const;
    // Whether drawContent may paint straight into a clipped target under this device transform.
    // Cairo rasterises curves, strokes, gradients and transformed images slightly differently
    // under different clips, so by default the content is rasterised into a cached image of its
    // whole bounds first and composited by whole pixels; the damaged-region redraw then gives
    // exactly the pixels of a full redraw. Bitmaps that are only translated paint directly.
    virtual bool paintsDirectly(const Matrix& /*toDevice*/) const { return false; }
    // Global bounds of everything the object paints, filters included; empty when not shown.
    Rectangle visualGlobalBounds() const;
    // Bounds of everything the object and its subtree paint (descendants' filters, its own
    // scrollRect and filters included) when `toDevice` maps its own space to the device.
    Rectangle visualBounds(const Matrix& toDevice) const;
    // Whether this object and all its ancestors are visible.
    bool visibleInTree() const;
    // Call before a change that alters what is drawn: records the old look as damaged once per
    // frame and the new look at the next render.
    void willChange();
    // Bumped whenever the object's look or its subtree's changes (caches compare it).
    std::uint64_t revision() const { return revision_; }
    // Bumped when what the subtree draws in the object's own space changes; its own placement
    // (position, scale, rotation, alpha, visibility) does not count. Cached renders compare it.
    std::uint64_t contentRevision() const { return contentRevision_; }
    // Bumped when the object's own drawing (drawContent) may have changed.
    std::uint64_t drawRevision() const { return drawRevision_; }
    // The renderer's cached offscreen images of the object (used by the renderer only).
    std::unique_ptr<RenderCache>& renderCache() const { return renderCache_; }

    // --- events along the display path
    bool dispatchEvent(Event& event) override;
    bool willTrigger(const std::string& type) const override;

protected:
    friend class DisplayContainer;
    friend class Stage;
    // Tree hooks.
    virtual void setStage(Stage* s);
    void setParent(DisplayContainer* p) { parent_ = p; }
    // Forgets the stage without damage or events (the tree is being destroyed).
    void forgetStage();
    void listenersChanged(const std::string& type) override;
    void touchRevision();
    // Filter padding applied around a rectangle of this object's own space.
    Rectangle withFilterPadding(const Rectangle& r) const;
    // How far the filters spread the object's pixels, in device pixels on each side.
    double filterPadding() const;
    // Records the object's current look as damaged (once per frame) without bumping revisions.
    void recordDamage();

private:
    void rebuildMatrix();
    // willChange() for a change of the object's placement only (its content stays as it is).
    void willMove();
    void touchPlacement();

    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    Matrix matrix_;
    double alpha_ = 1;
    bool visible_ = true;
    bool cacheAsBitmap_ = false;
    ColorTransform colorTransform_;
    std::vector<std::shared_ptr<Filter>> filters_;
    std::optional<Rectangle> scrollRect_;
    std::string name_;
    DisplayContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;
    bool damagePending_ = false;
    bool inFrameBroadcast_ = false;
    std::uint64_t revision_ = 1;
    std::uint64_t contentRevision_ = 1;
    std::uint64_t drawRevision_ = 1;
    // The renderer's cached offscreen image (filters, cacheAsBitmap); dies with the object.
    mutable std::unique_ptr<RenderCache> renderCache_;
};

// An object that can take mouse and keyboard input.
class InteractiveObject : public DisplayObject {
public:
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }
    bool doubleClickEnabled() const { return doubleClickEnabled_; }
    void setDoubleClickEnabled(bool v) { doubleClickEnabled_ = v; }
    bool tabEnabled() const { return tabEnabled_; }
    void setTabEnabled(bool v) { tabEnabled_ = v; }
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int v) { tabIndex_ = v; }
    // Whether the object takes keyboard focus when clicked (input text fields).
    virtual bool acceptsFocusOnClick() const { return false; }
    // Whether the pointer at this point of the object's own space may reach the object or
    // anything in it. An object that takes the mouse only over part of what it draws (the
    // visible pixels of a picture) says no elsewhere, and the point falls through to what lies
    // beneath. Asked by the stage's picking at the point of every pointer event.
    virtual bool takesMouseAt(Point /*local*/) const { return true; }

private:
    bool mouseEnabled_ = true;
    bool doubleClickEnabled_ = false;
    bool tabEnabled_ = false;
    int tabIndex_ = -1;
};

} // namespace engine
