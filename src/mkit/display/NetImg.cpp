/*
 * Loads a picture through the loader, shows it as a bitmap inside a content sprite and reports the
 * outcome with events. initialize builds that sprite, so it must run before setSrc or a finished
 * load can touch it. Success and failure both end in dispatchComplete, but only onLoaded sets
 * loaded_, which later decides whether reset refits the picture.
 */
#include "mkit/display/NetImg.h"

#include "engine/core/WeakCall.h"
#include "engine/display/Bitmap.h"
#include "engine/event/IoEvents.h"
#include "mkit/utils/debug/CT.h"

namespace mkit {

NetImg::NetImg(std::string src, double w, double h, bool errorTip)
    : src_(std::move(src)), w_(w), h_(h), errorTip_(errorTip) {}

NetImg::~NetImg() {
    loader_->removeHandler();
}

void NetImg::initialize() {
    content_ = engine::make<engine::Sprite>();
    content_->setName("loader");
    addChild(content_);
    if (!src_.empty())
        load(src_);
}

void NetImg::load(const std::string& src) {
    src_ = src;
    startLoad();
}

void NetImg::startLoad() {
    loader_->load(src_, engine::weakCall(this, &NetImg::onLoaded),
                  engine::weakCall(this, &NetImg::onProgress),
                  engine::weakCall(this, &NetImg::onError));
}

void NetImg::setSrc(const std::string& src) {
    removeErrorMark();
    // The old load's callbacks go first, so that a late result for the former address cannot fill
    // the content after it has been emptied.
    loader_->removeHandler();
    loader_->unloadPixels();
    content_->removeChildren();
    loaded_ = false;
    load(src);
}

void NetImg::fit(engine::DisplayObject& picture) const {
    // Starting from scale 1 drops the stretch of an earlier call: after 100 x 50, a reset to 0 x
    // 50 gives the width back to the picture.
    picture.setScaleX(1);
    picture.setScaleY(1);
    if (w_ != 0)
        picture.setWidth(w_);
    if (h_ != 0)
        picture.setHeight(h_);
}

void NetImg::onLoaded() {
    // Holds the image until the method returns, since a "complete" listener may let go of the last
    // other reference.
    auto keep = shared_from_this();
    loader_->removeHandler();
    content_->removeChildren();
    if (auto pixels = loader_->pixels())
        content_->addChild(engine::make<engine::Bitmap>(pixels));
    loaded_ = true;
    fit(*content_);
    dispatchComplete();
}

void NetImg::reset(double w, double h) {
    w_ = w;
    h_ = h;
    // Until a picture has loaded only the size is stored, without an event; onLoaded applies it
    // through fit.
    if (loaded_) {
        fit(*content_);
        dispatchComplete();
    }
}

void NetImg::dispatchComplete() {
    engine::Event e(engine::Event::COMPLETE);
    dispatchEvent(e);
}

void NetImg::onProgress() {
    engine::ProgressEvent e(loader_->bytesLoaded(), loader_->bytesTotal());
    dispatchEvent(e);
}

void NetImg::onError(engine::IOErrorEvent& e) {
    auto keep = shared_from_this();
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on the chained operator+ form.
    std::string line = "[";
    line.append(traceName()).append("][").append(e.type()).append("]").append(src_);
    CT::trace{line};
    if (errorTip_) {
        removeErrorMark();
        errorMark_ = engine::make<engine::TextField>();
        errorMark_->setName("errorMark");
        // A direction with no wanted size gets 50, so 80 x 0 makes a mark of 80 x 50.
        errorMark_->setWidth(w_ != 0 ? w_ : 50);
        errorMark_->setHeight(h_ != 0 ? h_ : 50);
        errorMark_->setTextColor(0xFF0000);
        errorMark_->setBorder(true);
        errorMark_->setBorderColor(0xFF0000);
        errorMark_->setSelectable(false);
        errorMark_->setText("×");
        addChild(errorMark_);
    }
    dispatchComplete();
}

void NetImg::removeErrorMark() {
    if (errorMark_) {
        errorMark_->removeFromParent();
        errorMark_.reset();
    }
}

engine::Rectangle NetImg::localBounds() const {
    engine::Rectangle b = MoSprite::localBounds();
    if (w_ != 0) {
        b.x = 0;
        b.width = w_;
    }
    if (h_ != 0) {
        b.y = 0;
        b.height = h_;
    }
    return b;
}

void NetImg::removeAllEventListener() {
    loader_->removeHandler();
    MoSprite::removeAllEventListener();
}

} // namespace mkit
