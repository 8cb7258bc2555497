#include "mygame/vc/toprank/view/RankList.h"

#include "mygame/vc/toprank/view/RankItem.h"

namespace mygame {

void RankList::describeParts(mkit::PartTable& t) {
    MoDataList::describeParts(t);
}

RankList::RankList(std::shared_ptr<engine::DisplayObject> skin) : MoDataList(std::move(skin)) {
    setItemClass<RankItem>();
}

} // namespace mygame
