/*
 * Adds opacity tweens to the panel life cycle; the end of each tween triggers showInEnd() or
 * showOutEnd(). The callbacks hold the panel weakly, so they do not keep it alive.
 */
#include "common/view/panel/AlphaPopPanel.h"

#include "engine/tween/Tween.h"

namespace common {

void AlphaPopPanel::showIn() {
    setAlpha(0);
    auto self = std::static_pointer_cast<AlphaPopPanel>(shared_from_this());
    std::weak_ptr<AlphaPopPanel> weak = self;
    engine::Tween::to(self, {{"alpha", 1}}, FADE_MS, {.onComplete = [weak] {
                          if (auto p = weak.lock())
                              p->showInEnd();
                      }});
    // Announced after the tween starts: if a listener calls showOut() at once, its fade-out comes
    // last and is not replaced by the fade-in.
    BasePopPanel::showIn();
}

void AlphaPopPanel::showOut() {
    if (gone())
        return;
    auto self = std::static_pointer_cast<AlphaPopPanel>(shared_from_this());
    std::weak_ptr<AlphaPopPanel> weak = self;
    engine::Tween::to(self, {{"alpha", 0}}, FADE_MS, {.onComplete = [weak] {
                          if (auto p = weak.lock())
                              p->showOutEnd();
                      }});
    BasePopPanel::showOut();
}

} // namespace common
