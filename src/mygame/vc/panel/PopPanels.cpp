/*
 * Turns the models' requests for a message or a waiting state into YesViews handed to the pop-up
 * centre. A waiting panel comes with a handle, through which the model closes it later.
 */
#include "mygame/vc/panel/PopPanels.h"

#include "common/center/PopCenter.h"
#include "mygame/vc/panel/YesView.h"

namespace mygame {

namespace {
class ShownWaiting : public IMessagePanels::Waiting {
public:
    explicit ShownWaiting(std::shared_ptr<YesView> panel) : panel_(std::move(panel)) {}
    void close() override {
        // The panel may have been destroyed or be gone by now, so both are checked before it is
        // asked to leave. The reset makes a second close do nothing.
        if (auto p = panel_.lock(); p && !p->gone())
            p->showOut();
        panel_.reset();
    }

private:
    std::weak_ptr<YesView> panel_;
};
} // namespace

void PopPanels::message(const std::string& title, const std::string& text) {
    common::PopCenter::POP(engine::make<YesView>(title, text));
}

std::shared_ptr<IMessagePanels::Waiting> PopPanels::waiting(const std::string& title,
                                                            const std::string& text) {
    auto panel = engine::make<YesView>(title, text, false);
    common::PopCenter::POP(panel);
    return std::make_shared<ShownWaiting>(panel);
}

} // namespace mygame
