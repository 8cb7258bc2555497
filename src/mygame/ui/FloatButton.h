#pragma once
// The captioned push button of every game screen: a MoButton whose caption moves 1 pixel right
// and down while pressed, and which plays "sound_button1" at every press (also one that does not
// end in a click). A sound that cannot be played is traced; the button goes on working.
#include "mkit/ui/controls/MoButton.h"

namespace mygame {

class FloatButton : public mkit::MoButton {
    MKIT_COMPONENT(FloatButton)
public:
    static constexpr const char* PRESS_SOUND = "sound_button1";

    explicit FloatButton(std::shared_ptr<engine::DisplayObject> skin = nullptr,
                         bool autoSize = true, double w = 50, double h = 50);

protected:
    void onSkinComplete() override;

private:
    void onPress(engine::Event&);
};

} // namespace mygame
