/*
 * Places one picture at a time: takeOut() drops the previous one, the box is measured, then the
 * new one is sized, positioned and added. The fill net calls go through fillNet() to loadImg() and
 * start loading afterwards. The load net calls park the image in pending_, and onNetComplete()
 * hands it to loadImg() once it completes.
 */
#include "mkit/ui/containers/MoImgContainer.h"

#include "mkit/display/NetBitImg.h"
#include "mkit/utils/Drawer.h"

namespace mkit {

void MoImgContainer::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
}

MoImgContainer::MoImgContainer(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                               double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void MoImgContainer::takeOut() {
    // A picture that has since moved to another parent stays there; img_ goes on holding it either
    // way.
    if (img_ && img_->parent() == this)
        removeChild(img_);
}

void MoImgContainer::fillImg(const std::shared_ptr<engine::DisplayObject>& img, double padding) {
    if (!img)
        return;
    takeOut();
    img_ = img;
    // Measured after takeOut(): with auto-size on, the old picture would count in the width.
    double bw = width(), bh = height();
    img->setWidth(bw - 2 * padding);
    img->setHeight(bh - 2 * padding);
    img->setPosition(img->x() + padding, img->y() + padding);
    addChild(img);
}

void MoImgContainer::loadImg(const std::shared_ptr<engine::DisplayObject>& img, bool center,
                             bool keepInContainer, double padding) {
    if (!img)
        return;
    takeOut();
    img_ = img;
    double bw = width(), bh = height();
    // Scaling comes before centring, which reads the scaled size: 40 wide in a box of 100 lands at
    // x = 50 - 20 = 30.
    if (keepInContainer)
        Drawer::scaleInBox(*img, bw - 2 * padding, bh - 2 * padding);
    if (center)
        img->setPosition(bw / 2 - img->width() / 2, bh / 2 - img->height() / 2);
    addChild(img);
}

std::shared_ptr<NetImg> MoImgContainer::fillNet(std::shared_ptr<NetImg> img,
                                                const std::string& src) {
    // Padding is 0 because the callers already took it off the image's size: box 100 and padding 5
    // give an image 90 wide, centred at x = 5.
    loadImg(img, true, true, 0);
    img->load(src);
    return img;
}

std::shared_ptr<NetImg> MoImgContainer::fillNetImg(const std::string& src, double padding,
                                                   bool errorTip) {
    // loadImg() also does this, but the size below is read before it runs.
    takeOut();
    double w = width() - 2 * padding, h = height() - 2 * padding;
    return fillNet(engine::make<NetImg>("", w, h, errorTip), src);
}

std::shared_ptr<NetImg> MoImgContainer::fillNetBitImg(const std::string& src, double padding,
                                                      bool errorTip) {
    takeOut();
    double w = width() - 2 * padding, h = height() - 2 * padding;
    return fillNet(engine::make<NetBitImg>("", w, h, errorTip), src);
}

std::shared_ptr<NetImg> MoImgContainer::loadNet(std::shared_ptr<NetImg> img, const std::string& src,
                                                Options options) {
    // The entry owns the image until it completes, even if the caller drops the result. The old
    // picture stays in the box meanwhile.
    pending_[img.get()] = {img, options};
    // Listening first: a cached picture completes inside load.
    img->addEventListener(engine::Event::COMPLETE,
                          engine::bind(this, &MoImgContainer::onNetComplete));
    img->load(src);
    return img;
}

std::shared_ptr<NetImg> MoImgContainer::loadNetImg(const std::string& src, bool center,
                                                   bool keepInContainer, double padding,
                                                   bool errorTip) {
    return loadNet(engine::make<NetImg>("", 0, 0, errorTip), src,
                   {center, keepInContainer, padding});
}

std::shared_ptr<NetImg> MoImgContainer::loadNetBitImg(const std::string& src, bool center,
                                                      bool keepInContainer, double padding,
                                                      bool errorTip) {
    return loadNet(engine::make<NetBitImg>("", 0, 0, errorTip), src,
                   {center, keepInContainer, padding});
}

void MoImgContainer::onNetComplete(engine::Event& e) {
    auto it = pending_.find(dynamic_cast<const NetImg*>(e.currentTarget()));
    if (it == pending_.end())
        return;
    // Copied out first, since erasing the entry destroys its reference and options.
    auto [img, options] = it->second;
    pending_.erase(it);
    img->removeEventListener(engine::Event::COMPLETE,
                             engine::bind(this, &MoImgContainer::onNetComplete));
    loadImg(img, options.center, options.keepInContainer, options.padding);
}

} // namespace mkit
