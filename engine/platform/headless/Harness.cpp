/*
 * Turns name paths into display objects and aims pointer input at them. A single walk down from
 * the stage serves both lookups: it yields null plus an optional message, and the throwing lookup
 * turns that message into an exception. Clicking and hovering share one check of the object, then
 * pass the centre of its bounds to the base class's mouse calls. No lookup is cached, so each one
 * sees the tree as it stands.
 */
#include "engine/platform/headless/Harness.h"

#include "engine/display/DisplayContainer.h"

namespace engine::headless {

std::shared_ptr<DisplayObject> Harness::resolve(std::string_view path, std::string* error) const {
    std::shared_ptr<DisplayObject> at = stage();
    std::string walked = "stage";
    std::size_t pos = 0;
    if (path.empty()) {
        if (error)
            *error = "empty display path";
        return nullptr;
    }
    // For "login/btn_ok" the first pass takes "login" (slash at 5) and sets pos to 6; the second
    // finds no slash, takes "btn_ok" and returns. A leading, trailing or doubled slash produces an
    // empty step and fails.
    for (;;) {
        std::size_t slash = path.find('/', pos);
        std::string_view step =
            path.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
        if (step.empty()) {
            if (error)
                *error = "empty step in display path '" + std::string(path) + "'";
            return nullptr;
        }
        // A null container is kept apart from a missing child, because the message below words the
        // two cases differently.
        auto* container = dynamic_cast<DisplayContainer*>(at.get());
        std::shared_ptr<DisplayObject> next;
        if (container)
            next = container->getChildByName(std::string(step));
        if (!next) {
            if (error)
                *error =
                    "display path '" + std::string(path) + "': no child '" + std::string(step) +
                    "' under " + walked +
                    (container ? " (children: " + childNames(*at) + ")" : " (not a container)");
            return nullptr;
        }
        at = std::move(next);
        // Quotes the path resolved so far, so a later failure can say under which object it
        // happened.
        walked.assign(1, '\'').append(path.substr(0, slash)).append(1, '\'');
        if (slash == std::string_view::npos)
            return at;
        pos = slash + 1;
    }
}

std::shared_ptr<DisplayObject> Harness::find(std::string_view path) const {
    return resolve(path, nullptr);
}

std::shared_ptr<DisplayObject> Harness::get(std::string_view path) const {
    std::string error;
    auto obj = resolve(path, &error);
    if (!obj)
        throw std::runtime_error(error);
    return obj;
}

Point Harness::centreOf(const DisplayObject& obj) {
    Rectangle b = obj.getBounds(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// Checks run in a fixed order and the first to fail words the exception, so an object off the
// stage is reported as that even if it is also hidden.
Point Harness::target(const std::shared_ptr<DisplayObject>& obj, const char* action) const {
    if (!obj)
        throw std::runtime_error(std::string("cannot ") + action + " nothing");
    const std::string what =
        obj->name().empty() ? std::string("an unnamed object") : "'" + obj->name() + "'";
    if (obj->stage() != stage().get())
        throw std::runtime_error(std::string("cannot ") + action + " " + what +
                                 ": it is not on the stage");
    if (!obj->visibleInTree())
        throw std::runtime_error(std::string("cannot ") + action + " " + what +
                                 ": it is not visible");
    Rectangle b = obj->getBounds(nullptr);
    if (b.isEmpty())
        throw std::runtime_error(std::string("cannot ") + action + " " + what + ": it has no size");
    return centreOf(*obj);
}

void Harness::clickObject(const std::shared_ptr<DisplayObject>& obj) {
    Point p = target(obj, "click");
    click(p.x, p.y);
}

void Harness::hoverObject(const std::shared_ptr<DisplayObject>& obj) {
    Point p = target(obj, "hover over");
    mouseMove(p.x, p.y);
}

// Returns an empty string both for an object that is no container and for a container without
// children.
std::string Harness::childNames(const DisplayObject& obj) {
    auto* c = dynamic_cast<const DisplayContainer*>(&obj);
    if (!c)
        return {};
    std::string out;
    for (const auto& k : c->children()) {
        if (!out.empty())
            out += ", ";
        out += k->name().empty() ? "(unnamed)" : k->name();
    }
    return out;
}

} // namespace engine::headless
