#pragma once
// The pop-up panel of every game window: fades in and out over 0.3 s. A show-out during the
// fade-in takes over the opacity tween, so the fade-in never ends ("showinend" never comes and the
// panel never takes input) and the fade-out starts from the opacity reached.
#include "common/view/panel/base/BasePopPanel.h"

namespace common {

class AlphaPopPanel : public BasePopPanel {
public:
    static constexpr double FADE_MS = 300;

    void showIn() override;
    void showOut() override;
};

} // namespace common
