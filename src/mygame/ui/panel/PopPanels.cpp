/*
 * Builds YesView panels and hands them to the pop-up centre. A waiting panel also yields a handle
 * that can close it later without owning it.
 */
#include "mygame/ui/panel/PopPanels.h"

#include "common/center/PopCenter.h"
#include "mygame/ui/panel/YesView.h"

namespace mygame {
namespace {
struct WaitingView : IMessagePanels::Waiting {
    // The pop-up centre owns the panel until it has left.
    std::weak_ptr<YesView> view;
    void close() override {
        auto v = view.lock();
        // Dropping the reference makes a second close() do nothing.
        view.reset();
        // The panel may have left already by another way.
        if (v && !v->gone())
            v->showOut();
    }
};
} // namespace

void PopPanels::message(const std::string& title, const std::string& text) {
    common::PopCenter::POP(engine::make<YesView>(title, text));
}

std::shared_ptr<IMessagePanels::Waiting> PopPanels::waiting(const std::string& title,
                                                            const std::string& text) {
    // The false hides the OK button, so the player cannot dismiss the panel.
    auto view = engine::make<YesView>(title, text, false);
    common::PopCenter::POP(view);
    auto w = std::make_shared<WaitingView>();
    w->view = view;
    return w;
}

} // namespace mygame
