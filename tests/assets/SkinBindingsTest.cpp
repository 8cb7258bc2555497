// Every symbol the code names and every part its component classes bind exist in the shipped
// skin with the right kind. The expectations come from the classes' own part tables (the
// registry that MKIT_COMPONENT fills), so a class added later is checked without an edit here.
#include "common/system/SysSetting.h"
#include "engine/core/Loop.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/ui/PartTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace engine;

namespace {

std::shared_ptr<skin::SkinLibrary> shipped() {
    const char* src = std::getenv("VARNOK_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(src ? src : ".") / "assets" / "baseui.skin",
                     std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return skin::SkinLibrary::parse(os.str(), "baseui.skin");
}

// A button class: its table holds every part of MoButton's. Its background shows one frame per
// state (normal, hover, down, selected, disabled).
bool isButton(const mkit::ComponentInfo& c) {
    auto* button = mkit::ComponentRegistry::find("MoButton");
    if (!button)
        return false;
    for (auto& p : button->parts)
        if (!c.part(p.name))
            return false;
    return true;
}

struct Checker {
    std::vector<std::string> faults;
    int checked = 0;

    void component(const mkit::ComponentInfo& c, const DisplayObject& look,
                   const std::string& where) {
        auto* box = dynamic_cast<const DisplayContainer*>(&look);
        for (auto& p : c.parts) {
            ++checked;
            auto child = box ? box->getChildByName(p.name) : nullptr;
            std::string at = where + "." + p.name + " (" + mkit::partKindName(p.kind) + " of " +
                             c.className + ")";
            if (!child) {
                if (p.required)
                    faults.push_back(at + ": missing");
                continue;
            }
            if (!p.accepts(*child))
                faults.push_back(at + ": the skin's child is of another kind");
            else if (p.kind == mkit::PartKind::Component && p.component)
                component(p.component(), *child, where + "." + p.name);
        }
        for (auto& n : c.numbered) {
            for (int i = 1; box && n.component; ++i) {
                auto child = box->getChildByName(n.prefix + std::to_string(i));
                if (!child)
                    break;
                ++checked;
                component(n.component(), *child, where + "." + n.prefix + std::to_string(i));
            }
        }
        if (isButton(c) && box) {
            auto bg = std::dynamic_pointer_cast<Clip>(box->getChildByName("mc_bg"));
            if (bg && bg->totalFrames() < 5)
                faults.push_back(where + ".mc_bg: " + std::to_string(bg->totalFrames()) +
                                 " frames; a button shows five states");
        }
    }

    void symbol(const skin::SkinLibrary& lib, const std::string& name,
                const mkit::ComponentInfo& c) {
        auto look = lib.createClip(name);
        if (!look) {
            faults.push_back(name + " (the look of " + c.className + "): no such clip symbol");
            return;
        }
        component(c, *look, name);
    }
};

} // namespace

TEST(SkinBindings, EveryBoundSymbolAndPartExistsWithItsKind) {
    Loop loop(Loop::Time::Virtual);
    auto lib = shipped();
    Checker check;
    std::set<std::string> symbols;
    for (const mkit::ComponentInfo* c : mkit::ComponentRegistry::all())
        for (auto& s : c->symbols) {
            symbols.insert(s);
            check.symbol(*lib, s, *c);
        }
    // Looks named by settings rather than by a class: the tip's background, stretched by
    // nine-slice scaling, and the text tip's body.
    if (auto* grid = mkit::ComponentRegistry::find("Mo9Grid")) {
        check.symbol(*lib, common::SysSetting::base9GridName, *grid);
        EXPECT_TRUE(lib->scale9Grid(common::SysSetting::base9GridName))
            << common::SysSetting::base9GridName << " has no nine-slice grid";
    }
    if (auto* text = mkit::ComponentRegistry::find("MoTextField"))
        check.symbol(*lib, common::SysSetting::baseTextTipUIName, *text);
    for (auto& f : check.faults)
        ADD_FAILURE() << f;
    EXPECT_FALSE(symbols.empty()) << "no component class names a symbol: is the client linked?";
    EXPECT_GT(check.checked, 0);
}
