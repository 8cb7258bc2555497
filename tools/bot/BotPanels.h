#pragma once
// The message panels a bot's models show: the game's own (the pop-up centre's YesViews), with a
// note of every message so the bot can say what the game told the player.
#include "mygame/model/panel/IMessagePanels.h"

#include <functional>
#include <memory>
#include <string>

namespace bot {

class BotPanels : public mygame::IMessagePanels {
public:
    explicit BotPanels(std::shared_ptr<mygame::IMessagePanels> inner) : inner_(std::move(inner)) {}

    void message(const std::string& title, const std::string& text) override;
    std::shared_ptr<Waiting> waiting(const std::string& title, const std::string& text) override {
        return inner_->waiting(title, text);
    }

    std::function<void(const std::string& title, const std::string& text)> onMessage;

private:
    std::shared_ptr<mygame::IMessagePanels> inner_;
};

} // namespace bot
