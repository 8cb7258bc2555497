/*
 * Runs the data and selection cycle of one list slot, leaving the look of the data to onData and
 * reporting user choices as events.
 */
#include "mkit/ui/controls/MoListItem.h"

#include "mkit/event/UIEvent.h"

namespace mkit {

void MoListItem::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_PART(t, MoListItem, btn_select);
}

MoListItem::MoListItem(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                       double h)
    : UIComponent(std::move(skin), autoSize, w, h) {
    // Runs after the base constructor, so it overrides any scale set there.
    setScaleX(1);
    setScaleY(1);
}

void MoListItem::setData(AnyValue value) {
    reset();
    // onData must come before the move below, which may leave value empty.
    onData(value);
    storeData(std::move(value));
    UIEvent e(UIEvent::DATA_UPDATE);
    dispatchEvent(e);
}

void MoListItem::setSelected(bool v) {
    if (btn_select)
        btn_select->setSelected(v);
    selected_ = v;
}

void MoListItem::sendSelect() {
    UIEvent e(UIEvent::SELECT);
    dispatchEvent(e);
}

void MoListItem::sendReleaseSelect() {
    UIEvent e(UIEvent::SELECT_RELEASE);
    dispatchEvent(e);
}

} // namespace mkit
