#pragma once
// A mediator: made when a view of its mapped class is added under the context's view root, given
// the view and what it needs (`inject`), registered (`onRegister`), and dropped when the view
// leaves (`onRemove`), together with every listener it added through the helpers below.
#include "engine/app/EventMap.h"
#include "engine/display/DisplayObject.h"

#include <memory>
#include <string>

namespace engine::app {

class Context;
class ModuleChannel;

class Mediator : public std::enable_shared_from_this<Mediator> {
public:
    virtual ~Mediator() = default;

    virtual void onRegister() {}
    virtual void onRemove() {}

    std::shared_ptr<DisplayObject> viewComponent() const { return view_.lock(); }
    template <class V> std::shared_ptr<V> view() const {
        return std::dynamic_pointer_cast<V>(view_.lock());
    }
    Context& context() const { return *context_; }

protected:
    // Listeners removed with the mediator.
    template <class E = Event>
    void addContextListener(const std::string& type, Callback<E&> listener) {
        eventMap_.mapListener(bus(), type, std::move(listener));
    }
    template <class E = Event>
    void addModuleListener(const std::string& type, Callback<E&> listener) {
        eventMap_.mapListener(channel(), type, std::move(listener));
    }
    template <class E = Event>
    void addViewListener(const std::string& type, Callback<E&> listener, bool useCapture = false) {
        eventMap_.mapListener(viewComponent(), type, std::move(listener), useCapture);
    }
    // On the context's bus / on the channel to every module.
    void dispatch(Event& e);
    void dispatchToModules(Event& e);

private:
    friend class MediatorMap;
    std::shared_ptr<EventDispatcher> bus() const;
    std::shared_ptr<EventDispatcher> channel() const;

    std::weak_ptr<DisplayObject> view_;
    Context* context_ = nullptr;
    EventMap eventMap_;
};

} // namespace engine::app
