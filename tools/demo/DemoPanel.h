#pragma once
// The toolkit's window over the demo scene: a pop-up panel (PopCenter, fading in and out over the
// modal mask) with a health bar driven by a stepper, a paged list, a picture fetched from the
// local picture site, a button that shakes the panel and carries a text tip, and a close button.
// Its look comes from a small skin library of the demo's own (kSkin), registered on first use.
#include "common/view/tip/BaseTip.h"
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/containers/MoImgContainer.h"
#include "mkit/ui/controls/MoBar.h"
#include "mkit/ui/controls/MoDataList.h"
#include "mkit/ui/controls/MoListItem.h"
#include "mkit/ui/controls/MoNumStepper.h"
#include "mygame/ui/FloatButton.h"
#include "mygame/ui/panel/MessagePanel.h"

#include <string>

namespace demo {

// One line of the panel's list.
class DemoListItem : public mkit::MoListItem {
    MKIT_COMPONENT(DemoListItem)
public:
    std::shared_ptr<engine::TextField> text_label;

protected:
    void onSkinComplete() override;
    void onData(const mkit::AnyValue& value) override;
    void reset() override;
};

class DemoPanelUI : public mkit::UIComponent {
    MKIT_COMPONENT(DemoPanelUI)
public:
    static constexpr const char* SYMBOL = "skin.demo.Panel";
    DemoPanelUI();

    std::shared_ptr<engine::TextField> text_title, text_value;
    std::shared_ptr<mkit::MoBar> bar_hp;
    std::shared_ptr<mkit::MoNumStepper> stepper_hp;
    std::shared_ptr<mkit::MoDataList> list_items;
    std::shared_ptr<mkit::MoImgContainer> container_pic;
    std::shared_ptr<mygame::FloatButton> btn_shake, btn_close, btn_prev, btn_next;
};

// Placed like the game's message panels, 30 pixels above the middle of the stage.
class DemoPanel : public mygame::MessagePanel {
public:
    // `pictureUrl`: the picture shown in the panel's frame.
    explicit DemoPanel(std::string pictureUrl);
    void initialize();

    // The skin library of the panel, registered in the class space once.
    static void registerSkin();
    // The demo's button sound for FloatButton, from `<assets>/sound/button1.mp3`.
    static void useButtonSound(const std::string& assetsDir);

    void showOut() override;
    void dispose() override;
    void shake();

    std::shared_ptr<DemoPanelUI> ui;

private:
    void dropTip();
    std::string url_;
    std::shared_ptr<common::BaseTip> tip_;
};

} // namespace demo
