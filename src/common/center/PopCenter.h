#pragma once
// The one way to show a pop-up panel. Panels are stacked in the panel layer; a dimming mask lies
// directly under the topmost shown panel and blocks everything beneath it, follows the stage's
// size, and goes when the last panel starts to leave.
//
// Invariants: the list holds every popped panel that has neither started its show-out nor been
// closed, lowest first; while it is not empty the mask is in the container directly below the
// topmost listed panel that is shown (on top while none is shown yet); while it is empty the mask
// is not in the container. A panel that starts to leave from the middle of the stack is taken out
// of the list like the top one, and the mask goes under whichever listed panel is now topmost.
#include "common/view/panel/base/BasePopPanel.h"
#include "engine/display/DisplayContainer.h"
#include "mkit/utils/core/Singleton.h"

#include <memory>
#include <vector>

namespace engine {
class Shape;
}

namespace common {

class PopCenter : public mkit::SingletonOf<PopCenter>,
                  public std::enable_shared_from_this<PopCenter> {
public:
    static void POP(const std::shared_ptr<BasePopPanel>& panel) { getInstance()->popPanel(panel); }

    // Once, after StageDriver::startup. The container is the application's panel layer; it is
    // held weakly (its owner is the layer tree).
    void startup(const std::shared_ptr<engine::DisplayContainer>& container);
    bool started() const { return started_; }

    void popPanel(const std::shared_ptr<BasePopPanel>& panel);
    // Every listed panel, lowest first: disposed at once (immediately) or faded out; the list ends
    // empty and the mask is taken away at once.
    void closeAll(bool immediately);

    const std::vector<std::shared_ptr<BasePopPanel>>& panels() const { return panels_; }
    const std::shared_ptr<mkit::MoSprite>& mask() const { return mask_; }

private:
    void onPanelComplete(engine::Event& e);
    void onPanelShowOut(engine::Event& e);
    void onResize();
    void raiseMask();
    void placeMask();
    void removeMask();
    BasePopPanel* panelOf(engine::Event& e) const;

    bool started_ = false;
    std::weak_ptr<engine::DisplayContainer> container_;
    std::vector<std::shared_ptr<BasePopPanel>> panels_;
    std::shared_ptr<mkit::MoSprite> mask_;
    std::shared_ptr<engine::Shape> maskRect_;
    double maskAlpha_ = -1;
};

} // namespace common
