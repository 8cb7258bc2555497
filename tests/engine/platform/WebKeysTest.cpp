// The browser's key events in the display tree's codes (engine/platform/web/WebKeys.cpp), here on
// the desktop: the same codes the SDL backend gives for the same keys.
#include "engine/platform/web/WebKeys.h"

#include <gtest/gtest.h>

#include <string>

TEST(WebKeys, ClassicCodesCharactersAndTypedText) {
    struct Case {
        std::string key;       // KeyboardEvent.key
        std::uint32_t browser; // KeyboardEvent.keyCode
        bool ctrl;
        std::uint32_t code, charCode;
        std::string text;
    };
    const Case cases[] = {
        {"a", 65, false, 65, 'a', "a"},
        {"A", 65, false, 65, 'A', "A"},
        {"a", 65, true, 65, 'a', ""}, // a shortcut types nothing
        {"1", 49, false, 49, '1', "1"},
        {"!", 49, false, 49, '!', "!"},
        {" ", 32, false, 32, 32, " "},
        {"Enter", 13, false, 13, 13, ""},
        {"Escape", 27, false, 27, 27, ""},
        {"Backspace", 8, false, 8, 8, ""},
        {"Tab", 9, false, 9, 9, ""},
        {"Delete", 46, false, 46, 127, ""},
        {"ArrowLeft", 37, false, 37, 0, ""},
        {"F1", 112, false, 112, 0, ""},
        {"0", 96, false, 96, '0', "0"}, // numpad 0
        {";", 186, false, 186, ';', ";"},
        {";", 59, false, 186, ';', ";"}, // Firefox's code for it
        {"=", 61, false, 187, '=', "="},
        {"-", 173, false, 189, '-', "-"},
        {"é", 0, false, 0, 0, "é"},        // a layout's own letter: text, no classic code
        {"Process", 229, false, 0, 0, ""}, // a key the input method takes
        {"Dead", 222, false, 222, 0, ""},
        {"Shift", 16, false, 16, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + std::to_string(c.browser));
        EXPECT_EQ(engine::web::keyCodeFor(c.browser), c.code);
        EXPECT_EQ(engine::web::charCodeFor(c.key, c.browser), c.charCode);
        EXPECT_EQ(engine::web::typedText(c.key, c.ctrl, false, false), c.text);
    }
    EXPECT_EQ(engine::web::typedText("v", false, false, true), "") << "Meta+V types nothing";
    EXPECT_EQ(engine::web::typedText("v", false, true, false), "") << "Alt+V types nothing";
}
