/*
 * Replaces the picture in a box: the old one is taken out, the box is measured, and a new image is
 * added that fits itself once its load completes. The fitting runs later, so the measures and
 * padding are copied into the listener.
 */
#include "mygame/vc/shared/Portrait.h"

#include "mkit/display/NetBitImg.h"
#include "mkit/utils/Drawer.h"

namespace mygame {

namespace {
const char* const PORTRAIT = "portrait";
}

void Portrait::load(const std::shared_ptr<engine::DisplayContainer>& box, const std::string& url,
                    double padding) {
    if (!box)
        return;
    // The fixed child name is how a later load finds the earlier picture; it must go before
    // measuring, or it could widen the box.
    if (auto old = box->getChildByName(PORTRAIT))
        box->removeChild(old.get());
    // The box's size is that of its skin graphic, measured without the picture.
    double w = box->width() / std::max(box->scaleX(), 1e-9);
    // Dividing by the scale gives the size in the box's own coordinates, where the child is
    // placed: 120 at scale 2 is 60. The floor of 1e-9 prevents division by zero.
    double h = box->height() / std::max(box->scaleY(), 1e-9);
    auto img = engine::make<mkit::NetBitImg>("", 0, 0, false);
    img->setName(PORTRAIT);
    img->setMouseEnabled(false);
    box->addChild(img);
    // The listener is stored on the image itself, so a shared pointer in it would form a cycle and
    // keep the image alive.
    std::weak_ptr<mkit::NetBitImg> weak = img;
    img->addEventListener(engine::Event::COMPLETE,
                          engine::EventDispatcher::Listener([weak, w, h, padding](engine::Event&) {
                              auto i = weak.lock();
                              if (!i || !i->loaded())
                                  return;
                              i->setScaleX(1);
                              i->setScaleY(1);
                              // With a 100 by 100 box and padding 10, the limit is 80; a 160 by
                              // 160 picture shrinks to 80 and is placed at 10, 10. Padding above
                              // half the box clamps the limit to 0.
                              mkit::Drawer::scaleInBox(*i, std::max(0.0, w - 2 * padding),
                                                       std::max(0.0, h - 2 * padding));
                              i->setPosition((w - i->width()) / 2, (h - i->height()) / 2);
                          }));
    img->load(url);
}

} // namespace mygame
