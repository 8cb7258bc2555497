/*
 * Binds the row's three labels and fills them from the user it is handed.
 */
#include "mygame/vc/toprank/view/RankItem.h"

namespace mygame {

void RankItem::describeParts(mkit::PartTable& t) {
    MoListItem::describeParts(t);
    MKIT_TEXT(t, RankItem, text_rank, mkit::TextKind::Label, true);
    MKIT_TEXT(t, RankItem, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, RankItem, text_level, mkit::TextKind::Label, true);
}

void RankItem::onData(const mkit::AnyValue& value) {
    auto* u = value.as<std::shared_ptr<UserVo>>();
    // A value of another type, or a null user, leaves user null; the method then returns and the
    // labels keep their former text.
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
