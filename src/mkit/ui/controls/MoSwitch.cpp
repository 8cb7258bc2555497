/*
 * Keeps at most one of a row of buttons selected and looks up a value by the selected number.
 * onSkinComplete collects the buttons, and clicks and code both select through selectFlag. flag
 * and selected_ describe the same choice, as number and as button, and are changed together there.
 * values is independent of the buttons, so it can be filled before the skin arrives and survives a
 * new one.
 */
#include "mkit/ui/controls/MoSwitch.h"

#include "mkit/data/Fields.h"
#include "mkit/event/UIEvent.h"
#include "mkit/utils/debug/CT.h"

#include <cmath>
#include <string>

namespace mkit {

void MoSwitch::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    t.numbered("btn_", &MoButton::classInfo);
}

MoSwitch::MoSwitch(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w, double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void MoSwitch::onSkinComplete() {
    for (auto& b : buttons_)
        b->removeClick(engine::bind(this, &MoSwitch::onButtonClick));
    buttons_.clear();
    // The old selection belongs to the old buttons, so it is cleared with them, without an event.
    selected_.reset();
    flag = 0;
    auto* box = dynamic_cast<engine::DisplayContainer*>(skin().get());
    if (!box)
        return;
    for (int n = 1;; ++n) {
        auto child = box->getChildByName("btn_" + std::to_string(n));
        if (!child)
            break;
        auto b = engine::make<MoButton>(child);
        b->onClick(engine::bind(this, &MoSwitch::onButtonClick));
        buttons_.push_back(b);
    }
}

std::shared_ptr<MoButton> MoSwitch::button(int n) const {
    if (n < 1 || n > static_cast<int>(buttons_.size())) {
        CT::trace("按钮编号超出范围", skinName(), n);
        return nullptr;
    }
    return buttons_[static_cast<std::size_t>(n - 1)];
}

void MoSwitch::onButtonClick(engine::Event& e) {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == e.currentTarget()) {
            // Clicking the selected button must not repeat the events, since selectFlag itself
            // does not check for this.
            if (buttons_[i] == selected_.lock())
                return;
            selectFlag(static_cast<int>(i) + 1);
            UIEvent select(UIEvent::SELECT);
            dispatchEvent(select);
            return;
        }
}

// A number without a button leaves the selection untouched. Choosing the current number again
// still dispatches the change event.
void MoSwitch::selectFlag(int n) {
    auto b = button(n);
    if (!b)
        return;
    flag = n;
    // The old button is released before the new one is set; when both are the same button, this
    // order leaves it selected.
    if (auto old = selected_.lock())
        old->setSelected(false);
    b->setSelected(true);
    selected_ = b;
    UIEvent change(UIEvent::CHANGE);
    dispatchEvent(change);
}

void MoSwitch::setValue(int n, nlohmann::json value) {
    values[n] = std::move(value);
}

void MoSwitch::setValue(std::string_view n, nlohmann::json value) {
    double d = detail::toNumber(nlohmann::json(std::string(n)));
    // Refuses text that is not a whole number, such as one reading as 2.5. The bound of 1e9 keeps
    // the cast to int in range.
    if (std::isnan(d) || d != std::trunc(d) || std::abs(d) > 1e9) {
        CT::trace("按钮编号不是数字", std::string(n));
        return;
    }
    setValue(static_cast<int>(d), std::move(value));
}

void MoSwitch::setValues(std::initializer_list<nlohmann::json> list) {
    // Numbers are not checked against the button count, so extra values are simply stored.
    int n = 1;
    for (auto& v : list)
        values[n++] = v;
}

void MoSwitch::setValues(const std::vector<nlohmann::json>& list) {
    int n = 1;
    for (auto& v : list)
        values[n++] = v;
}

void MoSwitch::setEnabled(int n, bool enabled) {
    if (auto b = button(n))
        b->setEnabled(enabled);
}

nlohmann::json MoSwitch::value() const {
    nlohmann::json table = nlohmann::json::object();
    // JSON object keys are strings, so button 3 appears under "3" in the traced table.
    for (auto& [n, v] : values)
        table[std::to_string(n)] = v;
    CT::traceObj traced(table);
    if (flag == 0)
        return nullptr;
    // find is used because operator[] would insert missing numbers and is not available in a const
    // method.
    auto it = values.find(flag);
    return it == values.end() ? nlohmann::json() : it->second;
}

} // namespace mkit
