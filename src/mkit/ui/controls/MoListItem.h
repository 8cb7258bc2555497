#pragma once
// One slot of a MoDataList. A subclass fills its parts from a data value in onData and wires
// sendSelect / sendReleaseSelect to its own controls (an item that does not is never selected by
// the user). Items never take MkitSetting::UIScale.
//
// Writing data: reset(), onData(value) (data still reads the previous value), the value is
// stored, then UIEvent "dataupdate".
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoButton.h"

namespace mkit {

class MoListItem : public UIComponent {
    MKIT_COMPONENT(MoListItem)
public:
    explicit MoListItem(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool autoSize = true,
                        double w = 50, double h = 50);

    // Shows the item's selection, when the skin has it.
    std::shared_ptr<MoButton> btn_select;

    void setData(AnyValue value) override;
    bool selected() const { return selected_; }
    // btn_select's selected state, then the flag; no event.
    void setSelected(bool v);
    // UIEvent "moselect" / "realeseSelect" from the item.
    void sendSelect();
    void sendReleaseSelect();

protected:
    virtual void onData(const AnyValue&) {}

private:
    bool selected_ = false;
};

} // namespace mkit
