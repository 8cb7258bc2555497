/*
 * Writes messages to the debug trace and hands out waiting panels that do nothing, so callers can
 * close them as usual.
 */
#include "mygame/model/panel/TracedPanels.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {
namespace {
struct TracedWaiting : IMessagePanels::Waiting {
    // Nothing was opened, so repeated calls are harmless.
    void close() override {}
};
} // namespace

void TracedPanels::message(const std::string& title, const std::string& text) {
    mkit::CT::trace(title, text);
}

std::shared_ptr<IMessagePanels::Waiting> TracedPanels::waiting(const std::string& title,
                                                               const std::string& text) {
    mkit::CT::trace(title, text);
    return std::make_shared<TracedWaiting>();
}

} // namespace mygame
