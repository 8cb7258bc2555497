#include "mygame/vc/toprank/view/RankList.h"

#include "mygame/vc/toprank/view/RankItem.h"

namespace mygame {

void RankList::describeParts(mkit::PartTable& t) {
    MoDataList::describeParts(t);
    t.numbered("item_", &RankItem::classInfo); // its slots are RankItems, so checks see their parts
}

RankList::RankList(std::shared_ptr<engine::DisplayObject> skin) : MoDataList(std::move(skin)) {
    setItemClass<RankItem>();
}

} // namespace mygame
