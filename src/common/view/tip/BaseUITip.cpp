/*
 * Fills a tip's content component and fits the background behind it. Data imported before
 * initialize() is stored but not shown, as there is no background yet.
 */
#include "common/view/tip/BaseUITip.h"

#include "common/center/TipCenter.h"
#include "mkit/MkitSetting.h"

#include <nlohmann/json.hpp>

namespace common {

BaseUITip::BaseUITip(std::shared_ptr<mkit::UIComponent> content) : content_(std::move(content)) {}

void BaseUITip::initialize() {
    bg_ = TipCenter::getInstance()->createBackground();
    addChild(bg_);
    if (content_)
        addChild(content_);
}

void BaseUITip::importData(mkit::AnyValue data) {
    data_ = data;
    if (!content_ || !bg_)
        return;
    content_->setData(std::move(data));
    // The background is a component drawn at the interface scale itself.
    const double scale = mkit::MkitSetting::UIScale;
    // Measured after setData(), which can change the size. At scale 2, content 300 wide needs a
    // background width of 150.
    bg_->setWidth(content_->width() / scale);
    bg_->setHeight(content_->height() / scale);
}

void BaseUITip::resetData() {
    data_ = nlohmann::json::object();
    if (content_)
        content_->reset();
}

} // namespace common
