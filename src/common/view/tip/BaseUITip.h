#pragma once
// A tip made of a skinned content component over a stretchable background (TipCenter): the data
// goes to the content, and the background takes the content's size.
#include "common/view/tip/BaseTip.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/Mo9Grid.h"

namespace common {

class BaseUITip : public BaseTip {
public:
    explicit BaseUITip(std::shared_ptr<mkit::UIComponent> content);
    void initialize();

    void importData(mkit::AnyValue data) override;
    void resetData() override;
    double tipWidth() const override { return content_ ? content_->width() : 0; }
    double tipHeight() const override { return content_ ? content_->height() : 0; }

    const std::shared_ptr<mkit::Mo9Grid>& bg() const { return bg_; }
    const std::shared_ptr<mkit::UIComponent>& content() const { return content_; }

protected:
    std::shared_ptr<mkit::Mo9Grid> bg_;
    std::shared_ptr<mkit::UIComponent> content_;
};

} // namespace common
