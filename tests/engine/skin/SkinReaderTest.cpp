// The reader reports each faulty symbol with its name and line and keeps the others.
#include "engine/skin/SkinReader.h"
#include "engine/core/Loop.h"
#include "engine/display/Clip.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"

#include <gtest/gtest.h>

using namespace engine::skin;

namespace {

// A one-pixel PNG, red.
const char* kDot = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
                   "iZk9HQAAAABJRU5ErkJggg==";

std::string library(const std::string& body) {
    return "<skin name='t'>\n<bitmap name='dot'>" + std::string(kDot) + "</bitmap>\n" + body +
           "<clip name='good'><frame><rect width='10' height='10' fill='#000000'/></frame></clip>\n"
           "</skin>";
}

// Names keep the document's order, and the comparison with the expected list depends on that
// order.
std::vector<std::string> namesOf(const SkinDocument& d) {
    std::vector<std::string> out;
    for (auto& s : d.symbols)
        out.push_back(s->name);
    return out;
}

} // namespace

TEST(SkinReader, FaultySymbolsAreReportedWithNameAndLineAndTheRestIsKept) {
    struct Case {
        std::string body;   // symbols between the bitmap (line 2) and "good"
        std::string expect; // the one problem's text
        std::vector<std::string> kept;
    } cases[] = {
        {"<clip name='a'>\n<frame>\n<image symbol='nope'/></frame></clip>\n",
         "t.skin line 5, symbol a: refers to the missing symbol \"nope\"",
         {"dot", "good"}},
        {"<clip name='a'><frame><image symbol='good'/></frame></clip>\n",
         "t.skin line 3, symbol a: <image> needs a bitmap symbol, \"good\" is not one",
         {"dot", "good"}},
        {"<clip name='a'><frame/></clip>\n<clip name='a'><frame/></clip>\n",
         "t.skin line 4, symbol a: the symbol is defined twice",
         {"dot", "a", "good"}},
        {"<clip name='a' grid='1,2,x,4'><frame/></clip>\n",
         "t.skin line 3, symbol a: grid must be four numbers x,y,width,height, not \"1,2,x,4\"",
         {"dot", "good"}},
        {"<clip name='a' grid='1,2,3'><frame/></clip>\n",
         "symbol a: grid must be four numbers",
         {"dot", "good"}},
        {"<clip name='a' grid='1,1,0,4'><frame/></clip>\n",
         "symbol a: the grid needs a positive width and height",
         {"dot", "good"}},
        {"<clip name='a' grid='4,4,20,2'><frame><rect width='10' height='10' "
         "fill='#000000'/></frame></clip>\n",
         "t.skin line 3, symbol a: the grid 4,4,20,2 reaches outside the drawing (0,0 to 10,10)",
         {"dot", "good"}},
        {"<clip name='a' grid='-1,2,4,4'><frame><image symbol='dot' scaleX='20' "
         "scaleY='20'/></frame></clip>\n",
         "symbol a: the grid -1,2,4,4 reaches outside the drawing",
         {"dot", "good"}},
        {"<clip name='a'><frame><text outline='#000000' outlineWidth='0'>x</text></frame></clip>\n",
         "t.skin line 3, symbol a: outlineWidth must lie in (0, 8]",
         {"dot", "good"}},
        {"<clip name='a'><frame><text outlineWidth='2'>x</text></frame></clip>\n",
         "t.skin line 3, symbol a: outlineWidth needs an outline colour",
         {"dot", "good"}},
        // a symbol placing a symbol that is left out is left out in turn, and says why
        {"<clip name='a'><frame><rect width='1' height='1' fill='#zz0000'/></frame></clip>\n"
         "<clip name='b'><frame><instance symbol='a'/></frame></clip>\n",
         "t.skin line 3, symbol a: not a colour",
         {"dot", "good"}},
    };
    for (auto& c : cases) {
        auto doc = readSkin(library(c.body), "t.skin");
        // Stops here on an empty list, since front() below needs at least one problem.
        ASSERT_FALSE(doc.problems.empty()) << c.body;
        // Just the first problem is compared, because a body can cause more than one, as the last
        // case does.
        EXPECT_NE(doc.problems.front().text().find(c.expect), std::string::npos)
            << c.body << "\n -> " << doc.problems.front().text();
        EXPECT_EQ(namesOf(doc), c.kept) << c.body;
    }
    // The last case again, now for its second problem. Symbol b names a symbol that is in the
    // document but was dropped, so its message differs from the one for a name that is nowhere
    // defined.
    auto cascade = readSkin(library("<clip name='a'><frame><rect width='1' height='1' "
                                    "fill='#zz0000'/></frame></clip>\n<clip name='b'><frame>"
                                    "<instance symbol='a'/></frame></clip>\n"),
                            "t.skin");
    ASSERT_EQ(cascade.problems.size(), 2u);
    EXPECT_EQ(cascade.problems[1].text(),
              "t.skin line 4, symbol b: refers to the symbol \"a\", which is left out for its own "
              "faults");
}

// Text that is not well-formed, a wrong root element and version 2 concern the document as a
// whole, so they throw instead of landing in the problem list.
TEST(SkinReader, OnlyADocumentThatIsNoLibraryStopsTheReader) {
    EXPECT_THROW(readSkin("<skin><clip name='a'>", "x.skin"), SkinError);
    EXPECT_THROW(readSkin("<other/>", "x.skin"), SkinError);
    EXPECT_THROW(readSkin("<skin version='2'/>", "x.skin"), SkinError);
    // the lenient load keeps what it can; the strict parse names the first fault
    engine::Loop loop(engine::Loop::Time::Virtual);
    std::vector<SkinProblem> problems;
    auto body = "<clip name='a'><frame><instance symbol='zzz'/></frame></clip>\n"
                "<clip name='b'><frame><instance symbol='yyy'/></frame></clip>\n";
    auto lib = SkinLibrary::load(library(body), "t.skin", problems);
    EXPECT_EQ(lib->symbolNames(), (std::vector<std::string>{"dot", "good"}));
    ASSERT_EQ(problems.size(), 2u);
    // The symbol and line are also kept as separate fields, so a caller need not take the message
    // apart.
    EXPECT_EQ(problems[1].symbol, "b");
    EXPECT_EQ(problems[1].line, 4);
    EXPECT_TRUE(lib->createClip("good"));
    try {
        SkinLibrary::parse(library(body), "t.skin");
        // Reached when parse does not throw; the failure is recorded without an exception that the
        // handler below would catch.
        ADD_FAILURE() << "a faulty library was accepted";
    } catch (const SkinError& e) {
        // what() returns a character pointer, so the contents must be compared, not the addresses.
        EXPECT_STREQ(e.what(), "t.skin line 3, symbol a: refers to the missing symbol \"zzz\"");
    }
}

TEST(SkinReader, ATextsOutlineReachesItsField) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    auto lib = SkinLibrary::parse(
        library("<clip name='o'><frame><text name='text_a' outline='#120d18' outlineWidth='2.5'>"
                "-30</text><text name='text_b'>x</text><text name='text_c' outline='#ffffff'>y"
                "</text></frame></clip>\n"),
        "t.skin");
    auto clip = lib->createClip("o");
    ASSERT_TRUE(clip);
    // Gives null for a missing name and for a child that is no text field; the assertion below
    // checks all three before they are dereferenced.
    auto field = [&](const char* name) {
        return std::dynamic_pointer_cast<engine::TextField>(clip->getChildByName(name));
    };
    ASSERT_TRUE(field("text_a") && field("text_b") && field("text_c"));
    EXPECT_EQ(field("text_a")->outline(), (engine::TextOutline{0x120d18, 2.5}));
    // Without the attribute the field has no outline at all, rather than one of zero width.
    EXPECT_FALSE(field("text_b")->outline());
    // A colour without a width gets the width 2.
    EXPECT_EQ(field("text_c")->outline(), (engine::TextOutline{0xffffff, 2}));
}
