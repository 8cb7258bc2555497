/*
 * Shows a character's portrait, either from the shared picture cache or by loading and caching it,
 * and glides the picture when the view moves. initialize starts the load, whose callbacks reach
 * the view through a weak pointer and are detached by the destructor. A failed load ends in a red
 * error mark.
 */
#include "mygame/vc/ground/character/CharacterView.h"

#include "engine/core/WeakCall.h"
#include "engine/tween/Tween.h"
#include "mkit/display/BitFactory.h"

namespace mygame {

CharacterView::CharacterView(std::shared_ptr<UserVo> u)
    : BitMouseSprite(engine::make<mkit::NetBitmap>()), user(std::move(u)) {}

CharacterView::~CharacterView() {
    if (loader_)
        loader_->removeHandler();
}

void CharacterView::initialize() {
    setName(user ? "char_" + user->user_id : "char");
    if (bitmap)
        bitmap->setName("bitmap");
    loadPortrait();
}

void CharacterView::loadPortrait() {
    if (portrait_ || !user || !bitmap)
        return;
    // Set before the outcome is known, so a later call does not retry a load that is running or
    // has failed.
    portrait_ = true;
    const std::string& src = user->img;
    if (!src.empty() && mkit::BitFactory::hasBitmapData(src)) {
        bitmap->setBitmapData(mkit::BitFactory::createBitmapData(src));
        return;
    }
    loader_ = std::make_shared<mkit::MoPictureLoader>();
    // shared_from_this works only once a shared_ptr owns the view, so this cannot run from the
    // constructor.
    std::weak_ptr<CharacterView> weak = std::static_pointer_cast<CharacterView>(shared_from_this());
    auto loader = loader_;
    loader_->load(
        src,
        [weak, loader] {
            auto me = weak.lock();
            auto pixels = loader->pixels();
            if (!pixels)
                return;
            mkit::BitFactory::mappingBitmapData(loader->src(), pixels);
            if (me && me->bitmap)
                me->bitmap->setBitmapData(mkit::BitFactory::createBitmapData(loader->src()));
        },
        nullptr, engine::weakCall(weak, [](CharacterView& me, engine::IOErrorEvent&) {
            me.onPortraitFailed();
        }));
}

void CharacterView::onPortraitFailed() {
    if (errorMark)
        return;
    errorMark = engine::make<engine::TextField>();
    errorMark->setName("errorMark");
    errorMark->setSize(50, 50);
    errorMark->setTextColor(0xFF0000);
    errorMark->setBorder(true);
    errorMark->setBorderColor(0xFF0000);
    errorMark->setSelectable(false);
    errorMark->setText("×");
    addChild(errorMark);
}

void CharacterView::slideTo(double nx, double ny) {
    if (bitmap) {
        // Offsets the picture by the view's jump, so it starts where it was on screen: moving from
        // x 100 to 160 puts it at -60, and the tween brings it to 0. A slide begun during another
        // continues from the current place.
        bitmap->setPosition(bitmap->x() + x() - nx, bitmap->y() + y() - ny);
        engine::Tween::to(bitmap, {{"x", 0}, {"y", 0}}, SLIDE_MS);
    }
    setPosition(nx, ny);
}

} // namespace mygame
