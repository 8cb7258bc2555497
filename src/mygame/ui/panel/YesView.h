#pragma once
// The notice panel: a title, a message and one OK button that can be hidden (`closeble`). Shown
// with PopCenter::POP; OK closes it, then calls onYes (so a panel that onYes pops stands above the
// leaving one). Owners may keep it to change its message, show the button, replace onYes, or make
// it leave with showOut.
//
// The waiting panel: POP a YesView("提示", "登录中...", false) and keep it; when the reply comes,
// either showOut() it or turn it into the result with setContent, setCloseble(true) and perhaps a
// new onYes.
#include "mygame/ui/panel/MessagePanel.h"
#include "mygame/ui/panel/YesUI.h"

namespace mygame {

class YesView : public MessagePanel {
public:
    YesView(std::string title, std::string content, bool closeble = true, Callback onYes = nullptr);
    void initialize();

    bool closeble() const;
    void setCloseble(bool v);

    std::shared_ptr<YesUI> ui;
    Callback onYes;

private:
    void onYesClick(engine::Event&);
    std::string title_, content_;
    bool closeble_;
};

} // namespace mygame
