#pragma once
// The toolkit's push button: a background clip with one frame per state, an optional caption and
// an optional selection mark. It follows the mouse itself and shows one of five states:
//
//   status      frame of mc_bg
//   "normal"    1
//   "hover"     2
//   "down"      3
//   "selected"  4   (selected and without img_selected: whatever the mouse does)
//   "disabled"  5   (takes no mouse input at all)
//
// Parts: mc_bg (required), text_text (caption), img_selected (selection mark). While the button
// is pressed the caption stands textFloat pixels right and down of where the skin put it. A
// button without a skin, or whose skin lacks a part, does nothing with that part.
#include "engine/display/Clip.h"
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

#include <map>
#include <string>

namespace mkit {

class MoButton : public UIComponent {
    MKIT_COMPONENT(MoButton)
public:
    static constexpr const char* NORMAL = "normal";
    static constexpr const char* HOVER = "hover";
    static constexpr const char* DOWN = "down";
    static constexpr const char* SELECTED = "selected";
    static constexpr const char* DISABLED = "disabled";
    // The background frame of each status.
    static const std::map<std::string, int>& frameMap();

    explicit MoButton(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool autoSize = true,
                      double w = 50, double h = 50);

    std::shared_ptr<engine::Clip> mc_bg;
    std::shared_ptr<engine::TextField> text_text;
    std::shared_ptr<engine::DisplayObject> img_selected;

    int textFloat = 0;
    int originTextX = 0, originTextY = 0;

    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    bool selected() const { return selected_; }
    void setSelected(bool v);
    const std::string& status() const { return status_; }

    // Plain caption text; nothing without a caption part.
    void setText(const std::string& text);
    // Clicks on the button (held weakly when bound with engine::bind).
    void onClick(engine::EventDispatcher::Listener listener);
    void removeClick(const engine::EventDispatcher::Listener& listener);

    void updateView();
    virtual void gotoStatus();
    // Empty caption, visible, enabled, not selected.
    void reset() override;

protected:
    void onSkinComplete() override;

private:
    void onMouseDown(engine::Event&);
    void onMouseUp(engine::Event&);
    void onMouseOver(engine::Event&);
    void onMouseOut(engine::Event&);

    std::string status_ = NORMAL;
    bool enabled_ = true;
    bool selected_ = false;
};

} // namespace mkit
