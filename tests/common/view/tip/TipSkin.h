#pragma once
// The two symbols of the tip tests: the stretchable background and the text tip's body.
#include "engine/skin/SkinLibrary.h"

namespace tiptest {

inline void loadSkin() {
    static bool loaded = false;
    if (loaded)
        return;
    engine::skin::ClassSpace::application().add(
        engine::skin::SkinLibrary::parse(R"(<skin name="tips">
  <clip name="skin.TipBackground" grid="10,10,20,20"><frame>
    <rect x="0" y="0" width="40" height="40" fill="#222222"/>
  </frame></clip>
  <clip name="skin.TextTipUI"><frame>
    <text name="text_text" x="0" y="0" width="220" height="20" size="13" color="#ffffff" multiline="true" html="true">提示</text>
  </frame></clip>
</skin>)",
                                         "tips.skin"));
    loaded = true;
}

} // namespace tiptest
