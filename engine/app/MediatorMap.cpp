/*
 * Gives views under a root display container their mediators and takes them away again. Added and
 * removed events on the root lead to a scan of the target's whole subtree, which creates or
 * removes a mediator per object. Creation looks up the maker by the view's class, runs it on a
 * child injector, then links, stores and registers the result. The mediator reaches the bus and
 * module channel through the context pointer set here, so its dispatch and listener helpers work
 * only from onRegister on.
 */
#include "engine/app/MediatorMap.h"

#include "engine/app/Context.h"
#include "engine/core/Loop.h"

namespace engine::app {

void Mediator::dispatch(Event& e) {
    context_->eventDispatcher()->dispatchEvent(e);
}
void Mediator::dispatchToModules(Event& e) {
    context_->moduleChannel()->dispatchEvent(e);
}
std::shared_ptr<EventDispatcher> Mediator::bus() const {
    return context_->eventDispatcher();
}
std::shared_ptr<EventDispatcher> Mediator::channel() const {
    return context_->moduleChannel();
}

MediatorMap::MediatorMap(Context& context, std::shared_ptr<DisplayContainer> root,
                         std::shared_ptr<Injector> injector)
    : context_(context), root_(root), injector_(std::move(injector)) {
    added_ = EventDispatcher::Listener([this](Event& e) { onAdded(e); });
    removed_ = EventDispatcher::Listener([this](Event& e) { onRemoved(e); });
    if (root) {
        // Capture phase: the root hears of every descendant added or removed.
        root->addEventListener(Event::ADDED, added_, true);
        root->addEventListener(Event::REMOVED, removed_, true);
    }
}

MediatorMap::~MediatorMap() {
    dispose();
}

void MediatorMap::dispose() {
    if (auto root = root_.lock()) {
        root->removeEventListener(Event::ADDED, added_, true);
        root->removeEventListener(Event::REMOVED, removed_, true);
    }
    // A later dispose, such as the destructor's after an explicit call, finds no root and no
    // mediators.
    root_.reset();
    // Emptied before the hooks run, so an onRemove that calls back into the map cannot disturb
    // this loop.
    auto all = std::move(mediators_);
    mediators_.clear();
    for (auto& entry : all) {
        auto& m = entry.second; // a plain name: clang 14 captures no structured binding
        Loop::guard("mediator removal", [&] { m->onRemove(); });
        m->eventMap_.unmapListeners();
    }
    maps_.clear();
}

std::shared_ptr<Mediator> MediatorMap::retrieveMediator(const DisplayObject* view) const {
    auto it = mediators_.find(view);
    return it == mediators_.end() ? nullptr : it->second;
}

std::shared_ptr<Mediator> MediatorMap::createMediator(const std::shared_ptr<DisplayObject>& view) {
    if (!view)
        return nullptr;
    if (auto existing = retrieveMediator(view.get()))
        return existing;
    // typeid of a reference to a polymorphic object yields its runtime class, hence the exact
    // match.
    const DisplayObject& shown = *view;
    auto it = maps_.find(std::type_index(typeid(shown)));
    if (it == maps_.end())
        return nullptr;
    // Copied because the code it runs may map more views and rehash maps_.
    auto make = it->second;
    // The view is known before injection and registration, so a mediator's hooks can use it.
    std::shared_ptr<Injector> in = injector_->createChild();
    // Keyed as DisplayObject, so inject() must request that type; view() is still empty then.
    in->mapValue<DisplayObject>(view);
    std::shared_ptr<Mediator> m = make(*in);
    m->view_ = view;
    m->context_ = &context_;
    // Stored before onRegister, so a nested request for this view returns the same mediator.
    mediators_[view.get()] = m;
    m->onRegister();
    return m;
}

void MediatorMap::removeMediatorByView(const DisplayObject* view) {
    auto it = mediators_.find(view);
    if (it == mediators_.end())
        return;
    // Keeps the mediator alive through its hook after the erase.
    std::shared_ptr<Mediator> m = it->second;
    mediators_.erase(it);
    m->onRemove();
    m->eventMap_.unmapListeners();
}

void MediatorMap::scan(const std::shared_ptr<DisplayObject>& obj, bool add) {
    if (!obj)
        return;
    if (add)
        createMediator(obj);
    else
        removeMediatorByView(obj.get());
    if (auto* c = dynamic_cast<DisplayContainer*>(obj.get())) {
        // A copy, since hooks may add or remove children during the walk.
        auto kids = c->children();
        for (auto& k : kids)
            scan(k, add);
    }
}

void MediatorMap::onAdded(Event& e) {
    auto* target = dynamic_cast<DisplayObject*>(e.target());
    if (!target)
        return;
    scan(std::static_pointer_cast<DisplayObject>(target->shared_from_this()), true);
}

void MediatorMap::onRemoved(Event& e) {
    auto* target = dynamic_cast<DisplayObject*>(e.target());
    if (!target)
        return;
    scan(std::static_pointer_cast<DisplayObject>(target->shared_from_this()), false);
}

} // namespace engine::app
