#pragma once
// View class -> mediator class. The map watches the context's view root: a view whose class is
// mapped gets its mediator when it is added anywhere under the root (or, for views already there,
// when the class is mapped), and loses it when it is removed. Classes match exactly (a view of a
// subclass needs a mapping of its own).
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "engine/display/DisplayContainer.h"

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine::app {

class Context;

class MediatorMap {
public:
    MediatorMap(Context& context, std::shared_ptr<DisplayContainer> root,
                std::shared_ptr<Injector> injector);
    ~MediatorMap();
    MediatorMap(const MediatorMap&) = delete;
    MediatorMap& operator=(const MediatorMap&) = delete;

    template <class View, class M> void mapView() {
        static_assert(std::is_base_of_v<DisplayObject, View> && std::is_base_of_v<Mediator, M>);
        maps_[std::type_index(typeid(View))] = [](Injector& in) -> std::shared_ptr<Mediator> {
            return in.instantiate<M>();
        };
        scan(root_.lock(), true);
    }

    // The mediator of a view, or none.
    std::shared_ptr<Mediator> retrieveMediator(const DisplayObject* view) const;
    bool hasMediatorForView(const DisplayObject* view) const {
        return retrieveMediator(view) != nullptr;
    }
    // Mediates a view by hand (a view outside the root), and drops its mediator.
    std::shared_ptr<Mediator> createMediator(const std::shared_ptr<DisplayObject>& view);
    void removeMediatorByView(const DisplayObject* view);
    // Drops every mediator and stops watching the root.
    void dispose();
    std::size_t size() const { return mediators_.size(); }

private:
    void onAdded(Event& e);
    void onRemoved(Event& e);
    void scan(const std::shared_ptr<DisplayObject>& obj, bool add);

    Context& context_;
    std::weak_ptr<DisplayContainer> root_;
    std::shared_ptr<Injector> injector_;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<Mediator>(Injector&)>> maps_;
    std::map<const DisplayObject*, std::shared_ptr<Mediator>> mediators_;
    EventDispatcher::Listener added_, removed_;
};

} // namespace engine::app
