#pragma once
// The ranking list: its skin's slots "item_1", "item_2", ... are RankItems, and their count is the
// page size. Only the first page is ever shown.
#include "mkit/ui/controls/MoDataList.h"

namespace mygame {

class RankList : public mkit::MoDataList {
    MKIT_COMPONENT(RankList)
public:
    explicit RankList(std::shared_ptr<engine::DisplayObject> skin = nullptr);
};

} // namespace mygame
