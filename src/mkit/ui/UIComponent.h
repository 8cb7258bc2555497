#pragma once
// The base of every class that wraps a skin symbol. Given a skin (a display object, usually a
// clip of the skin library), it binds the skin's named children to its part fields (see
// PartTable.h), making nested components where a field is one, so that a whole window with its
// buttons, bars and text fields comes alive from one symbol.
//
// Create components with engine::make<T>(...): initialize() applies the skin given at
// construction, once the object is whole (so the subclasses' hooks run, and callbacks on it hold
// it weakly). A subclass that has an initialize() of its own calls UIComponent::initialize().
//
// Applying a skin (setSkin):
//  1. the old skin leaves the component;
//  2. none: the trace "皮肤设置不能为空!" and nothing else;
//  3. each part of the class's table (bases' first) takes the skin's child of its name:
//     - an empty field of one of the game's own classes is made first;
//     - a component takes the child as its skin (this same algorithm), then the child's whole
//       transform, and the child's transform becomes the identity: the component stands where
//       the part stood and draws it at its origin;
//     - an empty field of a display-layer type takes the child itself (a label text field, neither
//       input nor selectable, stops taking the mouse and the wheel);
//     - a field that still holds the part of an earlier skin keeps it: the held part moves into
//       the new skin at the child's place and takes its transform, and the new skin's own child is
//       hidden so that it is not drawn over the held one (code that holds the parts keeps working);
//     a missing child leaves the field as it is (a required part is traced once, naming the
//     symbol and the part), and a child of the wrong kind is traced and not bound;
//  4. a skin that lies inside a container: the component takes its place there;
//  5. the skin becomes the component's topmost child;
//  6. onSkinComplete(): every part is bound, every nested component has completed its skin;
//  7. sendRender().
//
// Render cycle: sendRender() marks the component and, on the stage, asks for a render pass; in
// the pass every marked component on the stage runs onRender() once, however many requests came.
#include "engine/display/DisplayContainer.h"
#include "mkit/display/MoSprite.h"
#include "mkit/interfaces/IReset.h"
#include "mkit/ui/AnyValue.h"
#include "mkit/ui/PartTable.h"

#include <memory>
#include <string>

namespace mkit {

class UIComponent : public MoSprite, public IReset {
public:
    using Ptr = engine::DisplayContainer::Ptr;

    explicit UIComponent(std::shared_ptr<engine::DisplayObject> skin = nullptr,
                         bool autoSize = true, double w = 50, double h = 50);
    ~UIComponent() override;
    void initialize();

    // The part table (PartTable.h); subclasses get these three from MKIT_COMPONENT.
    static const ComponentInfo& classInfo();
    virtual const ComponentInfo& componentInfo() const { return classInfo(); }
    static void describeParts(PartTable& t);

    const std::shared_ptr<engine::DisplayObject>& skin() const { return skin_; }
    virtual void setSkin(std::shared_ptr<engine::DisplayObject> skin);
    // The symbol of the skin for traces: the clip's symbol name, else the skin's name.
    std::string skinName() const;

    // With auto-size on: the measured size (content, in the parent's space), and writing scales.
    // With it off: the fixed values, and writing only stores.
    virtual double width() const;
    virtual double height() const;
    void setWidth(double w) override;
    void setHeight(double h) override;
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }

    // Writing stores the value, then reset(), then onDataUpdate(), also for the same value.
    const AnyValue& data() const { return data_; }
    virtual void setData(AnyValue value);

    void sendRender();
    bool changed() const { return changed_; }

    void reset() override {}

    // As for any container; each marks the component changed (without asking for a pass).
    Ptr addChild(Ptr child);
    Ptr addChildAt(Ptr child, int index);
    // An object that is not a child: nothing changes, the object comes back.
    Ptr removeChild(const engine::DisplayObject* child);
    Ptr removeChild(const Ptr& child);
    Ptr removeChildAt(int index);

protected:
    virtual void onAddToStage() {}
    virtual void onRemoveFromStage() {}
    virtual void onRender() {}
    virtual void onSkinComplete() {}
    virtual void onDataUpdate() {}
    // Stores `data` without the reset and update steps (for classes with an order of their own).
    void storeData(AnyValue value) { data_ = std::move(value); }

private:
    void bindParts();
    void onAddedToStageEvent(engine::Event& e);
    void onRemovedFromStageEvent(engine::Event& e);
    void onRenderEvent(engine::Event& e);

    std::shared_ptr<engine::DisplayObject> skin_;
    std::shared_ptr<engine::DisplayObject> initialSkin_;
    bool autoSize_;
    double w_, h_;
    bool changed_ = false;
    AnyValue data_;
};

} // namespace mkit
