/*
 * Keeps the texts given at construction until initialize() builds the UI, then shows them and
 * connects both buttons. A click closes the panel before its callback runs.
 */
#include "mygame/ui/panel/YesNoView.h"

#include "common/view/FF.h"

namespace mygame {

YesNoView::YesNoView(std::string title, std::string content, Callback onYes, Callback onNo)
    : onYes(std::move(onYes)), onNo(std::move(onNo)), title_(std::move(title)),
      content_(std::move(content)) {}

void YesNoView::initialize() {
    ui = engine::make<YesNoUI>(common::FF::getMC(YesNoUI::SYMBOL));
    // Must precede the two setters, which need the fields it stores.
    mountUI(ui, ui->text_title, ui->text_content);
    setTitle(title_);
    setContent(content_);
    if (ui->btn_yes)
        ui->btn_yes->onClick(engine::bind(this, &YesNoView::onYesClick));
    if (ui->btn_no)
        ui->btn_no->onClick(engine::bind(this, &YesNoView::onNoClick));
}

void YesNoView::onYesClick(engine::Event&) {
    // Closing may release other references to the panel; this one keeps it alive until the handler
    // ends.
    auto keep = shared_from_this();
    close();
    if (onYes) {
        // Calls a copy, so the callback may replace onYes while running.
        auto fn = onYes;
        fn();
    }
}

void YesNoView::onNoClick(engine::Event&) {
    auto keep = shared_from_this();
    close();
    if (onNo) {
        auto fn = onNo;
        fn();
    }
}

} // namespace mygame
