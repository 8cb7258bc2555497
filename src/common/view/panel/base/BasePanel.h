#pragma once
// A panel with a fixed life cycle, announced by PanelEvents:
//   prepare() -> "panelcomplete" -> showIn() "showin" -> showInEnd() "showinend"
//   -> showOut() "showout" -> showOutEnd() "showoutend", then dispose().
// The panel and its children take no mouse input until its show-in has ended, and none again from
// the start of its show-out, so a half-faded panel never reacts to a click.
#include "mkit/display/MoSprite.h"

namespace common {

class BasePanel : public mkit::MoSprite {
public:
    BasePanel();

    // Called before the panel is shown. The base reports readiness at once (prepareComplete).
    virtual void prepare();
    // Dispatches "showin"; subclasses start an entrance and call showInEnd when it is over.
    virtual void showIn();
    // Dispatches "showout" and turns mouse input off; subclasses start an exit and call
    // showOutEnd when it is over.
    virtual void showOut();

    // True once showOutEnd has run (the panel is gone and disposed).
    bool gone() const { return gone_; }

protected:
    void prepareComplete();
    // Mouse input on, then "showinend".
    void showInEnd();
    // "showoutend", then dispose().
    void showOutEnd();

private:
    void setInput(bool on);
    bool gone_ = false;
};

} // namespace common
