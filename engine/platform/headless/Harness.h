#pragma once
// The test harness over the headless engine: finds display objects by name path from the stage,
// clicks them at their centre, and moves virtual time.
//
//     headless::Harness h(900, 600);
//     h.stage()->addChild(screen);
//     h.clickObject("login/btn_ok");    // presses and releases at the button's centre
//     h.advance(500);                   // half a second of virtual time
//     auto title = h.findAs<TextField>("login/text_title");
//
// A path is a list of names separated by '/'; each step looks among the children of the previous
// object (the first step among the stage's). An empty step or a path that does not resolve is an
// error that names the step and the children that were there.
#include "engine/platform/headless/Headless.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::headless {

class Harness : public Headless {
public:
    using Headless::Headless;

    // The object at a name path, or nullptr.
    std::shared_ptr<DisplayObject> find(std::string_view path) const;
    // The object at a name path; throws std::runtime_error saying which step failed.
    std::shared_ptr<DisplayObject> get(std::string_view path) const;
    // The object at a path as a T; throws when it is missing or of another type.
    template <class T> std::shared_ptr<T> findAs(std::string_view path) const {
        auto obj = std::dynamic_pointer_cast<T>(get(path));
        if (!obj)
            throw std::runtime_error("display object '" + std::string(path) +
                                     "' is not of the expected type");
        return obj;
    }

    // The centre of an object's bounds on the stage.
    static Point centreOf(const DisplayObject& obj);
    // Moves to the centre of the object, presses and releases there. The object must be on the
    // stage and visible; otherwise std::runtime_error says why.
    void clickObject(const std::shared_ptr<DisplayObject>& obj);
    void clickObject(std::string_view path) { clickObject(get(path)); }
    // Moves the pointer to the centre of the object (hover).
    void hoverObject(const std::shared_ptr<DisplayObject>& obj);
    void hoverObject(std::string_view path) { hoverObject(get(path)); }

    // The names of an object's children, joined with ", " (for messages and tests).
    static std::string childNames(const DisplayObject& obj);

private:
    std::shared_ptr<DisplayObject> resolve(std::string_view path, std::string* error) const;
    Point target(const std::shared_ptr<DisplayObject>& obj, const char* action) const;
};

} // namespace engine::headless
