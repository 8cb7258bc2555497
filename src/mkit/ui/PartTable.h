#pragma once
// The skin parts of component classes, listed once per class, and the registry of those lists.
//
// A component names the children of its skin that it binds: a public field per part, whose name
// is the child's instance name in the skin and whose type says what the child must be. The class
// lists those fields once, in its table, with the table of its base first:
//
//   class LoginUI : public mkit::UIComponent {
//       MKIT_COMPONENT(LoginUI)
//   public:
//       std::shared_ptr<mkit::MoButton> btn_ok;        // a nested component, made when bound
//       std::shared_ptr<engine::TextField> text_name;  // the skin's own text field
//   };
//
//   void LoginUI::describeParts(mkit::PartTable& t) {
//       UIComponent::describeParts(t);                 // the base's parts (bases included)
//       t.symbols({"skin.login.Login"});               // the looks it takes, when fixed
//       MKIT_PART(t, LoginUI, btn_ok, true);           // true: the skin must have it
//       MKIT_TEXT(t, LoginUI, text_name, mkit::TextKind::Input, true);
//   }
//
// That is all a new component needs: MKIT_COMPONENT registers the class, and `describeParts` is
// its table. Field types: a class derived from MoSprite is one of the game's own (made without
// arguments when its child is found; a UIComponent then takes the child as its skin); any other
// type (engine::TextField, engine::Clip, engine::DisplayContainer, engine::DisplayObject, ...) is
// a display-layer type and the field takes the child itself, when the child is of that type.
//
// A text field part also states its text kind with MKIT_TEXT (what the field is for: a label the
// code fills, an input the player types in, a password, several lines, HTML), and the skin's field
// must be of that kind; the kinds combine with `|`, e.g. `TextKind::Input | TextKind::Multiline`
// for an editable description, `TextKind::Multiline | TextKind::Html` for a log the code fills
// with HTML. A text part listed with plain MKIT_PART still binds, but states no kind, which the
// skin check reports.
//
// Reading the tables from outside (the skin library's checks): every registered class, with its
// fixed symbols and its parts, is
//
//   for (const mkit::ComponentInfo* c : mkit::ComponentRegistry::all())
//       for (const std::string& symbol : c->symbols)        // empty: it takes what it is given
//           for (const mkit::PartInfo& p : c->parts)
//               // p.name, p.kind (partKindName(p.kind)), p.required, p.accepts(*child),
//               // p.component: the nested class's table for PartKind::Component parts,
//               // p.textKind: the stated kind of a PartKind::Text part (textKindName)
//
// plus `c->numbered`: children found by number ("btn_1", "btn_2", ...; "item_1", ...), each with
// its component class. A class is registered when any linked object file includes its header;
// a program that must see every class of the client links every layer of it whole
// (`$<LINK_LIBRARY:WHOLE_ARCHIVE,${VARNOK_CLIENT_LAYERS}>` in CMake).
#include "engine/display/DisplayObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {
class TextField;
class Clip;
class DisplayContainer;
} // namespace engine

namespace mkit {

class UIComponent;
class MoSprite;
struct ComponentInfo;

// What a part must be.
enum class PartKind {
    Text,      // an engine::TextField
    Clip,      // an engine::Clip (a vector symbol of the skin)
    Container, // any display container (clips included)
    Display,   // any display object, of the given class when narrower (a Bitmap)
    Component, // a UIComponent class: any display object, which becomes its skin
    Own,       // another of the game's own display classes, made when bound
};
const char* partKindName(PartKind kind);

// What a text part is for, as flags. Label (none of them) is text the code sets, on one line.
enum class TextKind : std::uint8_t {
    Label = 0,
    Input = 1,        // the player types in it
    Password = 2 | 1, // typed, and shown masked (always an input)
    Multiline = 4,    // several lines: line breaks and wrapping take effect
    Html = 8,         // its text is HTML (the skin's own text too)
};
constexpr TextKind operator|(TextKind a, TextKind b) {
    return static_cast<TextKind>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Whether every flag of `part` is set in `kind`.
constexpr bool has(TextKind kind, TextKind part) {
    return (static_cast<std::uint8_t>(kind) & static_cast<std::uint8_t>(part)) ==
           static_cast<std::uint8_t>(part);
}
// The kind in words: "label", "input", "password", "multiline HTML label", "multiline input", ...
std::string textKindName(TextKind kind);
// The kind of a text field with these properties (as a skin or a field states them).
TextKind textKindOf(bool input, bool password, bool multiline, bool html);

struct PartInfo {
    std::string name;
    PartKind kind = PartKind::Display;
    // Whether a skin without this child is faulty (traced when bound).
    bool required = false;
    // The nested component's table, for PartKind::Component (its symbols are those of the part's
    // own look, usually none: the child is the look).
    const ComponentInfo& (*component)() = nullptr;
    // The stated kind of a PartKind::Text part (none: listed without one).
    std::optional<TextKind> textKind;
    // Whether a skin child can fill the part (the check the binding makes).
    std::function<bool(const engine::DisplayObject&)> accepts;

    // The binding's access to the field.
    std::function<std::shared_ptr<engine::DisplayObject>(UIComponent&)> get;
    std::function<void(UIComponent&, std::shared_ptr<engine::DisplayObject>)> set;
    // Makes the value of an empty field (Component and Own parts only).
    std::function<std::shared_ptr<engine::DisplayObject>()> create;
};

// Children a component finds by number: prefix + 1, prefix + 2, ... up to the first gap.
struct NumberedParts {
    std::string prefix;
    const ComponentInfo& (*component)() = nullptr;
};

struct ComponentInfo {
    std::string className;
    std::vector<std::string> symbols;
    std::vector<PartInfo> parts; // the bases' parts first
    std::vector<NumberedParts> numbered;

    const PartInfo* part(const std::string& name) const;

    // The table of a class, built once from C::describeParts.
    template <class C> static const ComponentInfo& of(const char* className);
};

class PartTable {
public:
    template <class C, class V>
    PartTable& add(const char* name, std::shared_ptr<V> C::*member, bool required = false);
    // A text field part of the given kind.
    template <class C>
    PartTable& text(const char* name, std::shared_ptr<engine::TextField> C::*member, TextKind kind,
                    bool required = false) {
        add(name, member, required);
        info.parts.back().textKind = kind;
        return *this;
    }
    // The symbols the class takes as its look (replaces what a base gave).
    PartTable& symbols(std::vector<std::string> names) {
        info.symbols = std::move(names);
        return *this;
    }
    PartTable& numbered(std::string prefix, const ComponentInfo& (*component)());

    ComponentInfo info;
};

class ComponentRegistry {
public:
    // Called by MKIT_COMPONENT; returns true.
    static bool add(const ComponentInfo& (*info)());
    // Every registered class, by class name.
    static std::vector<const ComponentInfo*> all();
    static const ComponentInfo* find(const std::string& className);
};

namespace detail {
template <class V> constexpr PartKind partKindOf() {
    if constexpr (std::is_base_of_v<UIComponent, V>)
        return PartKind::Component;
    else if constexpr (std::is_base_of_v<MoSprite, V>)
        return PartKind::Own;
    else if constexpr (std::is_same_v<V, engine::TextField>)
        return PartKind::Text;
    else if constexpr (std::is_same_v<V, engine::Clip>)
        return PartKind::Clip;
    else if constexpr (std::is_same_v<V, engine::DisplayContainer>)
        return PartKind::Container;
    else
        return PartKind::Display;
}
} // namespace detail

template <class C, class V>
PartTable& PartTable::add(const char* name, std::shared_ptr<V> C::*member, bool required) {
    static_assert(std::is_base_of_v<engine::DisplayObject, V>, "a part is a display object");
    PartInfo p;
    p.name = name;
    p.kind = detail::partKindOf<V>();
    p.required = required;
    if constexpr (std::is_base_of_v<UIComponent, V>) {
        p.component = &V::classInfo;
        p.accepts = [](const engine::DisplayObject&) { return true; };
    } else {
        p.accepts = [](const engine::DisplayObject& o) { return dynamic_cast<const V*>(&o); };
    }
    p.get = [member](UIComponent& c) -> std::shared_ptr<engine::DisplayObject> {
        return static_cast<C&>(c).*member;
    };
    p.set = [member](UIComponent& c, std::shared_ptr<engine::DisplayObject> v) {
        static_cast<C&>(c).*member = std::dynamic_pointer_cast<V>(v);
    };
    if constexpr (std::is_base_of_v<MoSprite, V>)
        p.create = [] {
            return std::static_pointer_cast<engine::DisplayObject>(engine::make<V>());
        };
    info.parts.push_back(std::move(p));
    return *this;
}

template <class C> const ComponentInfo& ComponentInfo::of(const char* className) {
    static const ComponentInfo info = [className] {
        PartTable t;
        C::describeParts(t);
        t.info.className = className;
        return t.info;
    }();
    return info;
}

} // namespace mkit

// Inside the class body of a component: declares its table (`describeParts`, defined by the
// class) and registers the class.
#define MKIT_COMPONENT(Class)                                                                      \
public:                                                                                            \
    static const ::mkit::ComponentInfo& classInfo() {                                              \
        return ::mkit::ComponentInfo::of<Class>(#Class);                                           \
    }                                                                                              \
    const ::mkit::ComponentInfo& componentInfo() const override {                                  \
        return classInfo();                                                                        \
    }                                                                                              \
    static void describeParts(::mkit::PartTable& t);                                               \
                                                                                                   \
private:                                                                                           \
    inline static const bool mkitRegistered_ = ::mkit::ComponentRegistry::add(&Class::classInfo);  \
                                                                                                   \
public:

// One part in a table: the field `field` of `Class`, optionally required.
#define MKIT_PART(table, Class, field, ...)                                                        \
    (table).add(#field, &Class::field __VA_OPT__(, ) __VA_ARGS__)

// One text field part of the given mkit::TextKind, optionally required.
#define MKIT_TEXT(table, Class, field, kind, ...)                                                  \
    (table).text(#field, &Class::field, kind __VA_OPT__(, ) __VA_ARGS__)
