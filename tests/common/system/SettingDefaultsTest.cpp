// The defaults of the process-wide settings. This binary holds nothing else, so no other test
// has written them before.
#include "common/system/SysSetting.h"
#include "mkit/MkitSetting.h"
#include "mygame/Setting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {
// Turns a setting into the text the table compares. boolalpha makes a bool read "false" instead of
// "0", and default stream formatting prints a floating 1 as "1" and 0.4 as "0.4", so the expected
// strings must be written in that form.
template <class T> std::string text(const T& v) {
    std::ostringstream os;
    os << std::boolalpha << v;
    return os.str();
}
} // namespace

// The expected traceMode depends on NDEBUG, so debug and release builds check different values.
TEST(Settings, StartWithTheirDefaults) {
    using common::SysSetting;
    using mkit::MkitSetting;
    using mygame::Setting;
    // Values are held as strings so that numbers, flags and text fit in one table. They are read
    // while the table is built, before the first comparison.
    struct Case {
        const char* name;
        std::string value, expected;
    } cases[] = {
        {"Setting.imgMaxWidth", text(Setting::imgMaxWidth), "260"},
        {"Setting.imgMaxHeight", text(Setting::imgMaxHeight), "260"},
        {"Setting.mapMinWidth", text(Setting::mapMinWidth), "800"},
        {"Setting.mapMinHeight", text(Setting::mapMinHeight), "600"},
        {"Setting.imgSecurity", Setting::imgSecurity, "http://127.0.0.1:8080/pics/"},
        {"Setting.mapCreateCost", text(Setting::mapCreateCost), "5"},
        {"Setting.fightWinEarn", text(Setting::fightWinEarn), "1"},
        {"Setting.levelUpPoint", text(Setting::levelUpPoint), "4"},
        {"Setting.cd", text(Setting::cd), "60"},
        {"Setting.safeCd", text(Setting::safeCd), "60"},
        {"Setting.onMobi", text(Setting::onMobi), "false"},
        {"SysSetting.lang", SysSetting::lang, "ch_zn"},
        {"SysSetting.configFileSrc", SysSetting::configFileSrc, "config.xml"},
        {"SysSetting.maxRetry", text(SysSetting::maxRetry), "3"},
        {"SysSetting.maxSoundChannel", text(SysSetting::maxSoundChannel), "4"},
        {"SysSetting.base9GridName", SysSetting::base9GridName, "skin.TipBackground"},
        {"SysSetting.baseTextTipUIName", SysSetting::baseTextTipUIName, "skin.TextTipUI"},
        {"SysSetting.popMaskAlpha", text(SysSetting::popMaskAlpha), "0.4"},
        {"MkitSetting.bitMouseAccuracy", text(MkitSetting::bitMouseAccuracy), "3"},
#ifdef NDEBUG
        {"MkitSetting.traceMode", text(MkitSetting::traceMode), "false"}, // release: quiet
#else
        {"MkitSetting.traceMode", text(MkitSetting::traceMode), "true"},
#endif
        {"MkitSetting.UIScale", text(MkitSetting::UIScale), "1"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports all the wrong defaults. The
    // name is streamed because the failure text would otherwise show just c.value and c.expected.
    for (auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}
