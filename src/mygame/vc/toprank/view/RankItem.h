#pragma once
// One row of the ranking: the rank, the name and "LV:" with the level.
#include "engine/text/TextField.h"
#include "mkit/ui/controls/MoListItem.h"
#include "mygame/model/user/vo/UserVo.h"

namespace mygame {

class RankItem : public mkit::MoListItem {
    MKIT_COMPONENT(RankItem)
public:
    using MoListItem::MoListItem;

    std::shared_ptr<engine::TextField> text_rank, text_name, text_level;
    std::shared_ptr<UserVo> user;

protected:
    void onData(const mkit::AnyValue& value) override;
};

} // namespace mygame
