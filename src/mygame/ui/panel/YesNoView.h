#pragma once
// The confirmation panel: a title, a message, OK and Cancel (always both). Either button closes
// it, then calls onYes or onNo.
#include "mygame/ui/panel/MessagePanel.h"
#include "mygame/ui/panel/YesNoUI.h"

namespace mygame {

class YesNoView : public MessagePanel {
public:
    YesNoView(std::string title, std::string content, Callback onYes = nullptr,
              Callback onNo = nullptr);
    void initialize();

    std::shared_ptr<YesNoUI> ui;
    Callback onYes;
    Callback onNo;

private:
    void onYesClick(engine::Event&);
    void onNoClick(engine::Event&);
    std::string title_, content_;
};

} // namespace mygame
