/*
 * Shows a display object as its skin and ties the skin's named children to the fields of the
 * derived class. setSkin() runs the whole path: it drops the old skin, lets bindParts() fill the
 * fields listed in componentInfo(), takes the new skin's place in the container that held it, and
 * adopts it as a child. Nested components go through the same path from bindParts(). Changes set
 * changed_, and onRender() runs at most once per render event, while the component is on a stage.
 */
#include "mkit/ui/UIComponent.h"

#include "engine/display/Clip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "mkit/MkitSetting.h"
#include "mkit/utils/debug/CT.h"

namespace mkit {

namespace {
const bool registered = ComponentRegistry::add(&UIComponent::classInfo);
}

UIComponent::UIComponent(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                         double h)
    : initialSkin_(std::move(skin)), autoSize_(autoSize), w_(w), h_(h) {
    (void)registered;
    setScaleX(MkitSetting::UIScale);
    setScaleY(MkitSetting::UIScale);
}

UIComponent::~UIComponent() = default;

void UIComponent::initialize() {
    addEventListener(engine::Event::ADDED_TO_STAGE,
                     engine::bind(this, &UIComponent::onAddedToStageEvent));
    // Done here rather than in the constructor, where weak_from_this() is still empty and
    // componentInfo() would not yet reach the derived class's table.
    if (initialSkin_)
        setSkin(std::move(initialSkin_));
    initialSkin_.reset();
}

const ComponentInfo& UIComponent::classInfo() {
    return ComponentInfo::of<UIComponent>("UIComponent");
}

void UIComponent::describeParts(PartTable&) {}

std::string UIComponent::skinName() const {
    if (!skin_)
        return "";
    if (auto* clip = dynamic_cast<const engine::Clip*>(skin_.get());
        clip && !clip->symbolName().empty())
        return clip->symbolName();
    return skin_->name();
}

void UIComponent::setSkin(std::shared_ptr<engine::DisplayObject> skin) {
    auto keep = weak_from_this().lock(); // listeners of the tree changes may drop the last owner
    if (skin_ && skin_->parent() == this)
        removeChild(skin_.get());
    skin_ = std::move(skin);
    if (!skin_) {
        CT::trace("皮肤设置不能为空!");
        return;
    }
    bindParts();
    // A skin that already sits in a container is replaced there by this component: for a skin at
    // index 2, the component goes in at 2 and addChild() below then takes the skin out from behind
    // it. A container inside this component is ruled out, since the component cannot go into its
    // own child tree.
    if (auto* outer = skin_->parent(); outer && outer != this && !contains(outer) && keep) {
        int index = outer->getChildIndex(skin_.get());
        outer->addChildAt(std::static_pointer_cast<engine::DisplayObject>(keep), index);
    }
    addChild(skin_);
    onSkinComplete();
    sendRender();
}

void UIComponent::bindParts() {
    // A skin that is no container has no children to offer, so its required parts are all reported
    // as missing.
    auto* box = dynamic_cast<engine::DisplayContainer*>(skin_.get());
    for (const PartInfo& part : componentInfo().parts) {
        Ptr child = box ? box->getChildByName(part.name) : nullptr;
        if (!child) {
            if (part.required)
                CT::trace("皮肤缺少部件", skinName(), part.name);
            continue;
        }
        Ptr held = part.get(*this);
        if (!held && part.create) {
            held = part.create();
            part.set(*this, held);
        }
        if (auto component = std::dynamic_pointer_cast<UIComponent>(held)) {
            // After the first binding the child's matrix is the identity; going on would copy that
            // over the component's placement.
            if (component->skin() == child)
                continue; // the same skin again: it is bound already
            component->setSkin(child);
            // The placement moves from child to component, for it would otherwise apply twice: a
            // child at x 40 leaves the component at 40 and sits at 0 inside it.
            component->setMatrix(child->matrix());
            child->setMatrix(engine::Matrix{});
        } else if (!held) {
            if (!part.accepts(*child)) {
                CT::trace("皮肤部件类型不符", skinName(), part.name, partKindName(part.kind));
                continue;
            }
            part.set(*this, child);
            if (auto* text = dynamic_cast<engine::TextField*>(child.get());
                text && text->type() != engine::TextFieldType::Input && !text->selectable()) {
                text->setMouseEnabled(false);
                text->setMouseWheelEnabled(false);
            }
        } else if (held != child) {
            // A part of the previous skin: it stays the part, in the new skin's place for it.
            auto* parent = child->parent();
            // The held part is inserted right beneath the child, which stays in the skin but
            // hidden. A part just made by create() comes this way too, if it is no UIComponent.
            int index = parent->getChildIndex(child.get());
            parent->addChildAt(held, index);
            held->setMatrix(child->matrix());
            child->setVisible(false);
        }
    }
}

double UIComponent::width() const {
    return autoSize_ ? MoSprite::width() : w_;
}

double UIComponent::height() const {
    return autoSize_ ? MoSprite::height() : h_;
}

void UIComponent::setWidth(double w) {
    if (autoSize_)
        MoSprite::setWidth(w);
    else
        w_ = w;
}

void UIComponent::setHeight(double h) {
    if (autoSize_)
        MoSprite::setHeight(h);
    else
        h_ = h;
}

void UIComponent::setData(AnyValue value) {
    data_ = std::move(value);
    reset();
    onDataUpdate();
}

void UIComponent::sendRender() {
    // Off stage only the flag is set; onAddedToStageEvent() asks again once there is a stage.
    changed_ = true;
    if (auto* s = stage())
        s->invalidate();
}

void UIComponent::onAddedToStageEvent(engine::Event& e) {
    if (e.target() != this)
        return;
    addEventListener(engine::Event::REMOVED_FROM_STAGE,
                     engine::bind(this, &UIComponent::onRemovedFromStageEvent));
    addEventListener(engine::Event::RENDER, engine::bind(this, &UIComponent::onRenderEvent));
    sendRender();
    onAddToStage();
}

void UIComponent::onRemovedFromStageEvent(engine::Event& e) {
    if (e.target() != this)
        return;
    removeEventListener(engine::Event::REMOVED_FROM_STAGE,
                        engine::bind(this, &UIComponent::onRemovedFromStageEvent));
    removeEventListener(engine::Event::RENDER, engine::bind(this, &UIComponent::onRenderEvent));
    onRemoveFromStage();
}

void UIComponent::onRenderEvent(engine::Event&) {
    if (!changed_)
        return;
    // Cleared first, so a sendRender() made inside onRender() counts for the next render event.
    changed_ = false;
    onRender();
}

UIComponent::Ptr UIComponent::addChild(Ptr child) {
    auto r = MoSprite::addChild(std::move(child));
    changed_ = true;
    return r;
}

UIComponent::Ptr UIComponent::addChildAt(Ptr child, int index) {
    auto r = MoSprite::addChildAt(std::move(child), index);
    changed_ = true;
    return r;
}

UIComponent::Ptr UIComponent::removeChild(const Ptr& child) {
    if (!child || getChildIndex(child.get()) < 0)
        return child;
    auto r = MoSprite::removeChild(child.get());
    changed_ = true;
    return r;
}

UIComponent::Ptr UIComponent::removeChild(const engine::DisplayObject* child) {
    if (!child)
        return nullptr;
    // Not a child: it is handed back as it is, through a shared pointer recovered from the object,
    // or null if nothing owns it.
    if (getChildIndex(child) < 0)
        return std::const_pointer_cast<engine::DisplayObject>(
            std::dynamic_pointer_cast<const engine::DisplayObject>(child->weak_from_this().lock()));
    auto r = MoSprite::removeChild(child);
    changed_ = true;
    return r;
}

UIComponent::Ptr UIComponent::removeChildAt(int index) {
    auto r = MoSprite::removeChildAt(index);
    changed_ = true;
    return r;
}

} // namespace mkit
