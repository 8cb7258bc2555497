// Every symbol the code names and every part its component classes bind exist in the shipped
// skin with the right kind, text fields with the text kind their part states (input, password,
// multiline, HTML). The expectations come from the classes' own part tables (the
// registry that MKIT_COMPONENT fills), so a class added later is checked without an edit here.
#include "common/system/SysSetting.h"
#include "engine/core/Loop.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"
#include "mkit/ui/PartTable.h"
#include "mkit/ui/UIComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Walks a component's table over a look of the skin. `symbol` is the skin symbol the look was
// made of (none when unknown), whose parsed children give the text fields' kinds.
struct Checker {
    explicit Checker(const skin::SkinLibrary& library) : lib(library) {}

    const skin::SkinLibrary& lib;
    std::vector<std::string> faults;
    int checked = 0;
    std::set<std::string> reached; // the classes checked over some look

    const skin::ChildData* childData(const std::string& symbol, const std::string& name) const {
        if (symbol.empty())
            return nullptr;
        for (const skin::ChildData* d : lib.parts(symbol))
            if (d->name == name)
                return d;
        return nullptr;
    }

    void textKind(const mkit::PartInfo& p, const std::string& symbol, const std::string& at) {
        if (!p.textKind) {
            faults.push_back(at + ": the part states no text kind (list it with MKIT_TEXT)");
            return;
        }
        const skin::ChildData* d = childData(symbol, p.name);
        if (!d || d->kind != skin::ChildData::Text) {
            faults.push_back(at + ": no text field of that name in symbol " + symbol);
            return;
        }
        auto found = mkit::textKindOf(d->input, d->password, d->multiline, d->html);
        if (found != *p.textKind)
            faults.push_back(at + ", in symbol " + symbol + ": expected kind " +
                             mkit::textKindName(*p.textKind) + ", found " +
                             mkit::textKindName(found));
    }

    void component(const mkit::ComponentInfo& c, const DisplayObject& look,
                   const std::string& symbol, const std::string& where) {
        reached.insert(c.className);
        auto* box = dynamic_cast<const DisplayContainer*>(&look);
        auto nestedSymbol = [&](const std::string& name) {
            const skin::ChildData* d = childData(symbol, name);
            return d && d->kind == skin::ChildData::Instance ? d->symbol : std::string();
        };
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
            else if (p.kind == mkit::PartKind::Text)
                textKind(p, symbol, at);
            else if (p.kind == mkit::PartKind::Component && p.component)
                component(p.component(), *child, nestedSymbol(p.name), where + "." + p.name);
        }
        for (auto& n : c.numbered) {
            for (int i = 1; box && n.component; ++i) {
                std::string name = n.prefix + std::to_string(i);
                auto child = box->getChildByName(name);
                if (!child)
                    break;
                ++checked;
                component(n.component(), *child, nestedSymbol(name), where + "." + name);
            }
        }
        if (isButton(c) && box) {
            auto bg = std::dynamic_pointer_cast<Clip>(box->getChildByName("mc_bg"));
            if (bg && bg->totalFrames() < 5)
                faults.push_back(where + ".mc_bg: " + std::to_string(bg->totalFrames()) +
                                 " frames; a button shows five states");
        }
    }

    void symbol(const std::string& name, const mkit::ComponentInfo& c) {
        auto look = lib.createClip(name);
        if (!look) {
            faults.push_back(name + " (the look of " + c.className + "): no such clip symbol");
            return;
        }
        component(c, *look, name, name);
    }
};

// A component whose text part states no kind.
struct Unstated : mkit::UIComponent {
    std::shared_ptr<TextField> text_username;
};

} // namespace

TEST(SkinBindings, EveryBoundSymbolAndPartExistsWithItsKind) {
    Loop loop(Loop::Time::Virtual);
    auto lib = shipped();
    Checker check(*lib);
    std::set<std::string> symbols;
    for (const mkit::ComponentInfo* c : mkit::ComponentRegistry::all())
        for (auto& s : c->symbols) {
            symbols.insert(s);
            check.symbol(s, *c);
        }
    // Looks named by settings rather than by a class: the tip's background, stretched by
    // nine-slice scaling, and the text tip's body.
    if (auto* grid = mkit::ComponentRegistry::find("Mo9Grid")) {
        check.symbol(common::SysSetting::base9GridName, *grid);
        EXPECT_TRUE(lib->scale9Grid(common::SysSetting::base9GridName))
            << common::SysSetting::base9GridName << " has no nine-slice grid";
    }
    if (auto* text = mkit::ComponentRegistry::find("MoTextField"))
        check.symbol(common::SysSetting::baseTextTipUIName, *text);
    // A class is only checked where a look leads to it (its own symbol, a part, a numbered slot):
    // one with text fields that none leads to would go unchecked.
    for (const mkit::ComponentInfo* c : mkit::ComponentRegistry::all())
        for (auto& p : c->parts)
            if (p.kind == mkit::PartKind::Text && !check.reached.count(c->className)) {
                check.faults.push_back(c->className + "." + p.name +
                                       ": no symbol, part or numbered slot leads to the class, "
                                       "so its text fields are checked against no skin");
                break;
            }
    for (auto& f : check.faults)
        ADD_FAILURE() << f;
    EXPECT_FALSE(symbols.empty()) << "no component class names a symbol: is the client linked?";
    EXPECT_GT(check.checked, 0);
}

// A skin whose fields are of the wrong kind is reported by symbol, part, expected and found kind,
// in the look itself and in a nested button's look.
TEST(SkinBindings, AWrongTextKindNamesSymbolPartAndBothKinds) {
    Loop loop(Loop::Time::Virtual);
    auto lib = skin::SkinLibrary::parse(R"(<skin version="1" name="probe">
  <clip name="probe.Button"><frame><text name="text_text" html="true">OK</text></frame></clip>
  <clip name="probe.Login"><frame>
    <text name="text_username" input="true"></text>
    <text name="text_password" input="true"></text>
    <text name="text_message" multiline="true"></text>
    <instance symbol="probe.Button" name="btn_login"/>
  </frame></clip>
</skin>)",
                                        "probe.skin");
    auto* login = mkit::ComponentRegistry::find("LoginUI");
    ASSERT_TRUE(login) << "the client is not linked whole";
    Checker check(*lib);
    check.symbol("probe.Login", *login);
    auto reported = [&](const std::string& fault) {
        return std::find(check.faults.begin(), check.faults.end(), fault) != check.faults.end();
    };
    std::string all;
    for (auto& f : check.faults)
        all += f + "\n";
    EXPECT_TRUE(
        reported("probe.Login.text_password (text field of LoginUI), in symbol probe.Login: "
                 "expected kind password, found input"))
        << all;
    EXPECT_TRUE(reported("probe.Login.text_message (text field of LoginUI), in symbol probe.Login: "
                         "expected kind label, found multiline label"))
        << all;
    EXPECT_TRUE(reported("probe.Login.btn_login.text_text (text field of FloatButton), in symbol "
                         "probe.Button: expected kind label, found HTML label"))
        << all;
    for (auto& f : check.faults)
        EXPECT_EQ(f.find("text_username"), std::string::npos) << f;

    // A text part listed without a kind is reported as such, whatever the skin's field is.
    mkit::PartTable unstated;
    MKIT_PART(unstated, Unstated, text_username);
    unstated.info.className = "Unstated";
    Checker second(*lib);
    second.symbol("probe.Login", unstated.info);
    EXPECT_EQ(second.faults,
              std::vector<std::string>{"probe.Login.text_username (text field of Unstated): the "
                                       "part states no text kind (list it with MKIT_TEXT)"});
}
