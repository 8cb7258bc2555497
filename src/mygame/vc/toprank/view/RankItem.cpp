#include "mygame/vc/toprank/view/RankItem.h"

namespace mygame {

void RankItem::describeParts(mkit::PartTable& t) {
    MoListItem::describeParts(t);
    MKIT_PART(t, RankItem, text_rank, true);
    MKIT_PART(t, RankItem, text_name, true);
    MKIT_PART(t, RankItem, text_level, true);
}

void RankItem::onData(const mkit::AnyValue& value) {
    auto* u = value.as<std::shared_ptr<UserVo>>();
    user = u ? *u : nullptr;
    if (!user)
        return;
    if (text_rank)
        text_rank->setText(std::to_string(user->rank));
    if (text_name)
        text_name->setText(user->name);
    if (text_level)
        text_level->setText("LV:" + std::to_string(user->level));
}

} // namespace mygame
