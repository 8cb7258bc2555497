/*
 * Fades a panel by tweening its alpha and runs the closing step of each life cycle phase when the
 * tween completes.
 */
#include "common/view/panel/AlphaPopPanel.h"

#include "engine/core/WeakCall.h"
#include "engine/tween/Tween.h"

namespace common {

void AlphaPopPanel::showIn() {
    setAlpha(0);
    auto self = std::static_pointer_cast<AlphaPopPanel>(shared_from_this());
    engine::Tween::to(self, {{"alpha", 1}}, FADE_MS,
                      {.onComplete = engine::weakCall(self, &AlphaPopPanel::showInEnd)});
    // Announced after the tween starts, so a listener that calls showOut at once replaces the
    // fade-in rather than being overridden by it.
    BasePopPanel::showIn();
}

void AlphaPopPanel::showOut() {
    if (gone())
        return;
    auto self = std::static_pointer_cast<AlphaPopPanel>(shared_from_this());
    engine::Tween::to(self, {{"alpha", 0}}, FADE_MS,
                      {.onComplete = engine::weakCall(self, &AlphaPopPanel::showOutEnd)});
    BasePopPanel::showOut();
}

} // namespace common
