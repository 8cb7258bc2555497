/*
 * Runs a panel through its life cycle, dispatching an event at each stage and switching mouse
 * input with it. The base never calls showInEnd() or showOutEnd() itself, so a subclass must.
 */
#include "common/view/panel/base/BasePanel.h"

#include "common/event/PanelEvent.h"

namespace common {

BasePanel::BasePanel() {
    setInput(false);
}

void BasePanel::setInput(bool on) {
    setMouseEnabled(on);
    setMouseChildren(on);
}

void BasePanel::prepare() {
    prepareComplete();
}

void BasePanel::prepareComplete() {
    PanelEvent e(PanelEvent::PANEL_PREPARE_COMPLETE);
    dispatchEvent(e);
}

void BasePanel::showIn() {
    PanelEvent e(PanelEvent::SHOW_IN);
    dispatchEvent(e);
}

void BasePanel::showOut() {
    PanelEvent e(PanelEvent::SHOW_OUT);
    dispatchEvent(e);
    setInput(false);
}

void BasePanel::showInEnd() {
    setInput(true);
    PanelEvent e(PanelEvent::SHOW_IN_END);
    dispatchEvent(e);
}

void BasePanel::showOutEnd() {
    if (gone_)
        return;
    auto self = shared_from_this(); // a listener of "showoutend" may drop the last owner
    // Set before the event, so a listener that ends the panel again cannot cause a second
    // "showoutend" or dispose().
    gone_ = true;
    PanelEvent e(PanelEvent::SHOW_OUT_END);
    dispatchEvent(e);
    dispose();
}

} // namespace common
