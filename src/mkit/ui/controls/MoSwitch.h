#pragma once
// A radio group: the buttons "btn_1", "btn_2", ... of its skin (up to the first missing number),
// of which one at a time is selected, with a value attached to each button number.
//
// A click that changes the selection dispatches UIEvent "mochange" then "moselect"; a selection
// made by code (selectFlag) dispatches "mochange" only; a click on the selected button nothing.
// Button numbers outside 1..count are refused with a trace.
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoButton.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace mkit {

class MoSwitch : public UIComponent {
    MKIT_COMPONENT(MoSwitch)
public:
    explicit MoSwitch(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool autoSize = true,
                      double w = 50, double h = 50);

    // The number of the selected button, from 1; 0 while none is.
    int flag = 0;
    // Value of each button number.
    std::map<int, nlohmann::json> values;

    const std::vector<std::shared_ptr<MoButton>>& buttons() const { return buttons_; }
    std::shared_ptr<MoButton> selectedButton() const { return selected_.lock(); }

    void selectFlag(int n);
    void setValue(int n, nlohmann::json value);
    // The number given as text ("3" is button 3); a text that is no number is refused.
    void setValue(std::string_view n, nlohmann::json value);
    // The first is the value of button 1, the second of button 2, ...; the rest stay.
    void setValues(std::initializer_list<nlohmann::json> list);
    void setValues(const std::vector<nlohmann::json>& list);
    void setEnabled(int n, bool enabled = false);
    // The selected button's value (null when none is or it has none); traces the whole table.
    nlohmann::json value() const;

protected:
    void onSkinComplete() override;

private:
    void onButtonClick(engine::Event& e);
    std::shared_ptr<MoButton> button(int n) const;

    std::vector<std::shared_ptr<MoButton>> buttons_;
    std::weak_ptr<MoButton> selected_;
};

} // namespace mkit
