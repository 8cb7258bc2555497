#pragma once
// The top rank panel; its origin is the centre of its window.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/vc/toprank/view/TopRankUI.h"

namespace mygame {

class TopRankView : public common::AlphaPopPanel {
public:
    void initialize();
    std::shared_ptr<TopRankUI> ui;
};

} // namespace mygame
