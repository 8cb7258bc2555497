/*
 * Declares the node type that owns other display objects, through an ordered vector of shared
 * pointers. Changes to the list go through methods that check indices and update each child's
 * parent and stage, while bounds, hit tests and stage changes are overridden to reach the children
 * as well.
 */
#pragma once
// A display object with ordered children. Index 0 is drawn first (bottom).
#include "engine/display/DisplayObject.h"

#include <memory>
#include <vector>

namespace engine {

class DisplayContainer : public InteractiveObject {
public:
    using Ptr = std::shared_ptr<DisplayObject>;

    ~DisplayContainer() override;

    // Adding a child that has another parent moves it. Returns the child.
    Ptr addChild(Ptr child);
    // The index may equal numChildren() for a new child, but must be lower for one that is already
    // here. Throws on a null child, a bad index or a cycle.
    Ptr addChildAt(Ptr child, int index);
    Ptr removeChild(const DisplayObject* child);
    Ptr removeChild(const Ptr& child) { return removeChild(child.get()); }
    Ptr removeChildAt(int index);
    void removeChildren();
    Ptr getChildAt(int index) const;
    Ptr getChildByName(const std::string& name) const;
    // Returns -1 when the object is not a direct child.
    int getChildIndex(const DisplayObject* child) const;
    int getChildIndex(const Ptr& child) const { return getChildIndex(child.get()); }
    void setChildIndex(const DisplayObject* child, int index);
    void setChildIndex(const Ptr& child, int index) { setChildIndex(child.get(), index); }
    void swapChildren(const DisplayObject* a, const DisplayObject* b);
    void swapChildrenAt(int a, int b);
    int numChildren() const { return static_cast<int>(children_.size()); }
    // True for the container itself and every descendant.
    bool contains(const DisplayObject* obj) const;
    // A reference to the live list, so copy it before running anything that may add or remove
    // children.
    const std::vector<Ptr>& children() const { return children_; }

    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }
    bool tabChildren() const { return tabChildren_; }
    void setTabChildren(bool v) { tabChildren_ = v; }

    Rectangle localBounds() const override;
    bool hitTestContent(Point local, bool shapeFlag) const override;

protected:
    void setStage(Stage* s) override;

private:
    void checkIndex(int index, int limit) const;
    std::vector<Ptr> children_;
    bool mouseChildren_ = true;
    bool tabChildren_ = true;
};

} // namespace engine
