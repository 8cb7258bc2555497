/*
 * Places a message panel and forwards texts to its fields. A subclass calls mountUI() first,
 * because the setters drop texts while no field is set; prepare() then starts the placement and
 * showOut() ends it.
 */
#include "mygame/ui/panel/MessagePanel.h"

#include "mkit/driver/StageDriver.h"

namespace mygame {

void MessagePanel::mountUI(const std::shared_ptr<mkit::MoSprite>& ui,
                           std::shared_ptr<engine::TextField> title,
                           std::shared_ptr<engine::TextField> content) {
    // A UI of 300 by 200 goes to (-150, -100), which puts its middle on the origin.
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
    title_ = std::move(title);
    content_ = std::move(content);
}

void MessagePanel::setTitle(const std::string& text) {
    if (title_)
        title_->setText(text);
}

void MessagePanel::setContent(const std::string& text) {
    if (content_)
        content_->setText(text);
}

void MessagePanel::setHtmlContent(const std::string& text) {
    if (content_)
        content_->setHtmlText(text);
}

void MessagePanel::prepare() {
    if (mkit::StageDriver::stage())
        mkit::StageDriver::getInstance()->regist(engine::bind(this, &MessagePanel::place));
    AlphaPopPanel::prepare();
}

void MessagePanel::place() {
    // On a stage of 800 by 600 the origin lands at (400, 270).
    if (auto stage = mkit::StageDriver::stage())
        setPosition(stage->stageWidth() / 2.0, stage->stageHeight() / 2.0 - 30);
}

void MessagePanel::close() {
    showOut();
}

void MessagePanel::showOut() {
    // Unregisters before the fade-out, with the same object and method that prepare() bound, so a
    // resize no longer moves the leaving panel.
    if (auto driver = mkit::Singleton::getInstance<mkit::StageDriver>())
        driver->remove(engine::bind(this, &MessagePanel::place));
    AlphaPopPanel::showOut();
}

} // namespace mygame
