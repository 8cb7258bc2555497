/*
 * Gathers the part tables of component classes and puts part and text kinds into words.
 * Registration stores only a function per class; the table behind it is built on the first call of
 * that function, so adding a class describes nothing while static objects are still being set up.
 */
#include "mkit/ui/PartTable.h"

#include <algorithm>
#include <map>

namespace mkit {
namespace {
std::vector<const ComponentInfo& (*)()>& registered() {
    // A local static exists from its first use on, so registrations from static initialisers work
    // in whatever order those run.
    static std::vector<const ComponentInfo& (*)()> list;
    return list;
}
} // namespace

const char* partKindName(PartKind kind) {
    switch (kind) {
    case PartKind::Text:
        return "text field";
    case PartKind::Clip:
        return "vector clip";
    case PartKind::Container:
        return "container";
    case PartKind::Display:
        return "display object";
    case PartKind::Component:
        return "component";
    case PartKind::Own:
        return "own display class";
    }
    return "display object";
}

std::string textKindName(TextKind kind) {
    std::string out;
    auto word = [&out](const char* w) {
        if (!out.empty())
            out += ' ';
        out += w;
    };
    if (has(kind, TextKind::Multiline))
        word("multiline");
    if (has(kind, TextKind::Html))
        word("HTML");
    // Password contains the Input bit, so it has to be tested first.
    if (has(kind, TextKind::Password))
        word("password");
    else if (has(kind, TextKind::Input))
        word("input");
    else if (static_cast<std::uint8_t>(kind) & 2)
        word("masked label"); // shown as a password, yet nobody can type in it
    else
        word("label");
    return out;
}

TextKind textKindOf(bool input, bool password, bool multiline, bool html) {
    // Password without input gives 2, which no named kind has: with multiline it becomes 6, and
    // textKindName() says "multiline masked label".
    auto k = static_cast<std::uint8_t>((input ? 1 : 0) | (password ? 2 : 0));
    auto kind = static_cast<TextKind>(k);
    if (multiline)
        kind = kind | TextKind::Multiline;
    if (html)
        kind = kind | TextKind::Html;
    return kind;
}

const PartInfo* ComponentInfo::part(const std::string& name) const {
    for (auto& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

PartTable& PartTable::numbered(std::string prefix, const ComponentInfo& (*component)()) {
    auto it = std::find_if(info.numbered.begin(), info.numbered.end(),
                           [&](const NumberedParts& n) { return n.prefix == prefix; });
    // A prefix listed again takes the new component, so a derived class can replace its base's
    // choice.
    if (it != info.numbered.end())
        it->component = component;
    else
        info.numbered.push_back({std::move(prefix), component});
    return *this;
}

bool ComponentRegistry::add(const ComponentInfo& (*info)()) {
    auto& list = registered();
    if (std::find(list.begin(), list.end(), info) == list.end())
        list.push_back(info);
    return true;
}

std::vector<const ComponentInfo*> ComponentRegistry::all() {
    std::map<std::string, const ComponentInfo*> byName;
    for (auto f : registered()) {
        const ComponentInfo& c = f();
        // emplace keeps the first class of a name, and the map puts the result in name order.
        byName.emplace(c.className, &c);
    }
    std::vector<const ComponentInfo*> out;
    for (auto& [name, c] : byName)
        out.push_back(c);
    return out;
}

const ComponentInfo* ComponentRegistry::find(const std::string& className) {
    for (auto f : registered()) {
        const ComponentInfo& c = f();
        if (c.className == className)
            return &c;
    }
    return nullptr;
}

} // namespace mkit
