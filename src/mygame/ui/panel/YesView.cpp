/*
 * Builds the notice UI from the stored texts and keeps the button's visibility in step with
 * closeble_, which also holds the choice while no button exists.
 */
#include "mygame/ui/panel/YesView.h"

#include "common/view/FF.h"

namespace mygame {

YesView::YesView(std::string title, std::string content, bool closeble, Callback onYes)
    : onYes(std::move(onYes)), title_(std::move(title)), content_(std::move(content)),
      closeble_(closeble) {}

void YesView::initialize() {
    ui = engine::make<YesUI>(common::FF::getMC(YesUI::SYMBOL));
    mountUI(ui, ui->text_title, ui->text_content);
    setTitle(title_);
    setContent(content_);
    setCloseble(closeble_);
    if (ui->btn_yes)
        ui->btn_yes->onClick(engine::bind(this, &YesView::onYesClick));
}

bool YesView::closeble() const {
    // With a button present its actual visibility is the answer, not the stored flag.
    return ui && ui->btn_yes ? ui->btn_yes->visible() : closeble_;
}

void YesView::setCloseble(bool v) {
    closeble_ = v;
    if (ui && ui->btn_yes)
        ui->btn_yes->setVisible(v);
}

void YesView::onYesClick(engine::Event&) {
    // Keeps the panel alive through close() and the callback.
    auto keep = shared_from_this();
    close();
    if (onYes) {
        // The copy stays valid even if the callback assigns a new onYes.
        auto fn = onYes;
        fn();
    }
}

} // namespace mygame
