// UI toolkit costs per frame: a data list of 8 slots turning a page (the slots take new data,
// their labels are laid out again, the render pass runs and the changed area is drawn).
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"
#include "mkit/ui/controls/MoDataList.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A ranking row: the label shows the entry.
class RowItem : public mkit::MoListItem {
    MKIT_COMPONENT(RowItem)
public:
    std::shared_ptr<engine::TextField> text_label;

protected:
    void onData(const mkit::AnyValue& v) override {
        if (text_label)
            text_label->setText(v.toText());
    }
};
void RowItem::describeParts(mkit::PartTable& t) {
    MoListItem::describeParts(t);
    MKIT_PART(t, RowItem, text_label);
}

class RowList : public mkit::MoDataList {
    MKIT_COMPONENT(RowList)
public:
    RowList() { setItemClass<RowItem>(); }
};
void RowList::describeParts(mkit::PartTable& t) {
    MoDataList::describeParts(t);
    t.numbered("item_", &RowItem::classInfo);
}

void loadSkin() {
    static bool loaded = false;
    if (loaded)
        return;
    std::ifstream in(UI_BENCH_SKIN, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    engine::skin::ClassSpace::application().add(
        engine::skin::SkinLibrary::parse(bytes.str(), "ui.skin"));
    loaded = true;
}

} // namespace

// The frame that shows the next page of a 40-entry list in 8 slots, on a 900 x 600 stage.
static void BM_DataListPageTurnFrame(benchmark::State& state) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadSkin();
    auto stage = engine::make<engine::Stage>(900, 600);
    auto list = engine::make<RowList>();
    list->setSkin(engine::skin::ClassSpace::application().createClip("skin.test.List8"));
    list->setPosition(300, 150);
    stage->addChild(list);
    std::vector<mkit::AnyValue> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back("第" + std::to_string(i) + "名  玩家" + std::to_string(i * 7) +
                       "  LV:" + std::to_string(30 - i / 2));
    list->setDatas(rows);
    stage->renderFrame();
    int page = 1;
    for (auto _ : state) {
        page = page % list->totalPages() + 1;
        list->turnPage(page);
        stage->renderFrame();
    }
}
BENCHMARK(BM_DataListPageTurnFrame)->Unit(benchmark::kMillisecond);
