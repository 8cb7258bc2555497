/*
 * Checks a list that shows its data a page at a time in the slots its skin provides, and keeps
 * track of which entries are selected. Small subclasses supply a slot that shows its value as text
 * and a list that uses such slots. Data goes in through setDatas, the list hands each visible slot
 * its value, and a click on a slot's button asks the list to select or release it. The tests then
 * compare labels, selection marks and the order of the events sent.
 */
#include "mkit/ui/controls/MoDataList.h"
#include "UiFixtures.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/event/UIEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mkit::AnyValue;
using mkit::MoDataList;
using mkit::UIEvent;

namespace {

// Shared by all LabelItem objects, including the slots of other tests, so a test that reads it
// must clear it first.
std::vector<std::string> itemLog;

// A slot that shows its value and is selected with its button (a second click releases it).
class LabelItem : public mkit::MoListItem {
    MKIT_COMPONENT(LabelItem)
public:
    using MoListItem::MoListItem;
    std::shared_ptr<engine::TextField> text_label;
    void reset() override { itemLog.push_back("reset"); }

protected:
    // The button is a part filled in from the skin, so it can't be listened to any earlier; the
    // check allows for skins without one.
    void onSkinComplete() override {
        if (btn_select)
            btn_select->onClick(engine::bind(this, &LabelItem::onPick));
    }
    void onData(const AnyValue& v) override {
        // Logs the new value beside data() to show that data() still returns the old value at this
        // point.
        itemLog.push_back("onData " + v.toText() + " over " + data().toText());
        if (text_label)
            text_label->setText(v.toText());
    }

private:
    // The slot only sends a request. The list decides, and may refuse when the maximum is reached,
    // so the mark isn't changed here.
    void onPick(engine::Event&) {
        if (selected())
            sendReleaseSelect();
        else
            sendSelect();
    }
};
void LabelItem::describeParts(mkit::PartTable& t) {
    // The base call keeps the inherited parts such as btn_select; without it only the label would
    // be described.
    MoListItem::describeParts(t);
    MKIT_PART(t, LabelItem, text_label);
}

class LabelList : public MoDataList {
    MKIT_COMPONENT(LabelList)
public:
    // Takes no skin, so the item class is already set when setSkin brings the slots in.
    LabelList() { setItemClass<LabelItem>(); }
};
void LabelList::describeParts(mkit::PartTable& t) {
    MoDataList::describeParts(t);
    t.numbered("item_", &LabelItem::classInfo);
}

// Values 1 to n, so a label tells an entry's place in the data: with three slots, 4 is the first
// entry of page 2.
std::vector<AnyValue> numbers(int n) {
    std::vector<AnyValue> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

// A list of three slots on a stage, with the types of its events in order of arrival. The
// listeners capture this, so the object has to stay where it was built.
struct List {
    engine::headless::Harness h{300, 200};
    std::shared_ptr<LabelList> list = engine::make<LabelList>();
    std::vector<std::string> seen;
    List() {
        list->setSkin(uitest::clip("skin.test.List"));
        h.stage()->addChild(list);
        for (auto type : {UIEvent::PAGE_TURN, UIEvent::DATA_UPDATE, UIEvent::SELECT})
            list->addEventListener(type, [this](engine::Event& e) { seen.push_back(e.type()); });
    }
    // The labels of the visible slots, "" for a hidden one.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (auto& item : list->itemArray())
            out.push_back(item->visible()
                              ? std::static_pointer_cast<LabelItem>(item)->text_label->text()
                              : "");
        return out;
    }
    std::vector<bool> marks() const {
        std::vector<bool> out;
        for (auto& item : list->itemArray())
            out.push_back(item->selected());
        return out;
    }
    // Clicks through the stage, so the slot must be visible and its page must be showing.
    void pick(int slot) {
        h.clickObject(list->itemArray()[static_cast<std::size_t>(slot)]->btn_select);
    }
};

using Labels = std::vector<std::string>;

} // namespace

TEST(MoDataList, PagesOfTheData) {
    List t;
    EXPECT_EQ(t.list->pageSize(), 3);
    EXPECT_EQ(t.list->curPage(), 1);
    EXPECT_EQ(t.shown(), (Labels{"", "", ""}));
    EXPECT_EQ(std::static_pointer_cast<LabelItem>(t.list->itemArray()[0])->parent(),
              t.list->skin().get());

    t.list->setDatas(numbers(7));
    // Seven entries in pages of three make two full pages and one with a single entry, whose
    // unused slots are hidden.
    EXPECT_EQ(t.list->totalPages(), 3);
    EXPECT_EQ(t.shown(), (Labels{"1", "2", "3"}));
    EXPECT_EQ(t.seen, (std::vector<std::string>{"pageturn", "dataupdate"}));

    // Each turn starts from the page the last one left. Targets are clamped to 1-3, so 0 goes to
    // page 1 and 9 to page 3; a turn that ends where it began sends no event.
    struct Turn {
        const char* how;
        int page;
        Labels shown;
    } turns[] = {{"next", 2, {"4", "5", "6"}}, {"next", 3, {"7", "", ""}},
                 {"next", 3, {"7", "", ""}},   {"to 0", 1, {"1", "2", "3"}},
                 {"to 9", 3, {"7", "", ""}},   {"prev", 2, {"4", "5", "6"}}};
    for (auto& turn : turns) {
        t.seen.clear();
        std::string how = turn.how;
        int before = t.list->curPage();
        if (how == "next")
            t.list->nextPage();
        else if (how == "prev")
            t.list->prevPage();
        else
            t.list->turnPage(std::stoi(how.substr(3)));
        EXPECT_EQ(t.list->curPage(), turn.page) << how;
        EXPECT_EQ(t.shown(), turn.shown) << how;
        EXPECT_EQ(t.seen.size(), before == turn.page ? 0u : 1u) << how;
    }

    // New data keeps the page where it still exists.
    t.list->turnPage(3);
    t.seen.clear();
    // Four entries make two pages, so page 3 no longer exists and the list falls back to page 2,
    // which holds just the 4.
    t.list->setDatas(numbers(4));
    EXPECT_EQ(t.list->curPage(), 2);
    EXPECT_EQ(t.shown(), (Labels{"4", "", ""}));
    EXPECT_EQ(t.seen, (std::vector<std::string>{"pageturn", "dataupdate"}));

    t.seen.clear();
    t.list->reset();
    // Page 0 means there are no pages; with data, pages count from 1.
    EXPECT_EQ(t.list->curPage(), 0);
    EXPECT_EQ(t.list->totalPages(), 0);
    EXPECT_EQ(t.shown(), (Labels{"", "", ""}));
    EXPECT_EQ(t.seen, (std::vector<std::string>{"pageturn", "dataupdate"}));
}

TEST(MoDataList, SingleSelectionSurvivesPagesUntilRefresh) {
    List t;
    t.list->setDatas(numbers(6));
    const AnyValue* seenSelection = nullptr;
    AnyValue atSelect;
    std::vector<bool> marksAtSelect;
    // Runs for both picks, so the copies hold what the second one saw: the new selection is
    // already in place, but slot 0 still carries its mark.
    t.list->addEventListener(UIEvent::SELECT, [&](engine::Event&) {
        atSelect = t.list->curSelectedItemData();
        marksAtSelect = t.marks();
        seenSelection = &atSelect;
    });
    t.pick(0);
    t.pick(1);
    ASSERT_TRUE(seenSelection);
    EXPECT_EQ(atSelect, AnyValue(2));
    EXPECT_EQ(marksAtSelect, (std::vector<bool>{true, false, false})); // slots change after
    EXPECT_EQ(t.marks(), (std::vector<bool>{false, true, false}));
    t.list->nextPage();
    // Slot 1 now shows 5 and is unmarked: marks belong to the entry, not to the slot.
    EXPECT_EQ(t.marks(), (std::vector<bool>{false, false, false}));
    t.list->prevPage();
    EXPECT_EQ(t.marks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(t.list->curSelectedItemDataArray(), (std::vector<AnyValue>{2}));
    t.list->refresh();
    EXPECT_EQ(t.marks(), (std::vector<bool>{false, false, false}));
    // After a refresh the array isn't empty; it holds a single null value, which callers have to
    // allow for.
    EXPECT_EQ(t.list->curSelectedItemDataArray(), (std::vector<AnyValue>{AnyValue()}));
}

TEST(MoDataList, MultipleSelectionUpToItsMaximum) {
    List t;
    t.list->setMultiSelected(true);
    t.list->setMultiSelectedMax(2);
    t.list->setDatas(numbers(6));
    t.pick(0);
    t.list->nextPage();
    // Slot 2 of page 2 holds 6, so 1 and 6 are now selected and the limit of two counts across
    // pages.
    t.pick(2);
    t.seen.clear();
    t.list->prevPage();
    t.pick(1); // a third: refused
    EXPECT_EQ(t.marks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(t.list->curSelectedNum(), 2);
    t.pick(0); // release one (silently), then another is allowed
    // Neither the refused pick nor the release sent a select event; only the page turn was
    // recorded.
    EXPECT_EQ(t.seen, (std::vector<std::string>{"pageturn"}));
    t.pick(1);
    EXPECT_EQ(t.marks(), (std::vector<bool>{false, true, false}));
    // The array doesn't follow the order of picking: 6 was chosen before 2 but comes after it.
    EXPECT_EQ(t.list->curSelectedItemDataArray(), (std::vector<AnyValue>{2, 6}));
    // Setting data drops the selection, even when the new values equal the old ones.
    t.list->setDatas(numbers(6));
    EXPECT_EQ(t.list->curSelectedNum(), 0);
}

TEST(MoDataList, ItemDataOrderAndSkinsWithoutSlots) {
    engine::headless::Harness h;
    itemLog.clear();
    auto item = engine::make<LabelItem>(uitest::clip("skin.test.Item"));
    EXPECT_DOUBLE_EQ(item->scaleX(), 1);
    std::vector<std::string> updates; // data as the listeners of "dataupdate" see it
    item->addEventListener(UIEvent::DATA_UPDATE,
                           [&](engine::Event&) { updates.push_back(item->data().toText()); });
    item->setData("a");
    item->setData("b");
    // Each setData runs reset, then onData with the old value still in data(), then stores the new
    // one and sends the event. That's why listeners see a and b while onData sees null and a.
    EXPECT_EQ(itemLog, (std::vector<std::string>{"reset", "onData a over null", "reset",
                                                 "onData b over a"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"a", "b"}));

    auto empty = engine::make<MoDataList>(uitest::clip("skin.test.Text"));
    // With no slots the page size is 0, and three entries still give 0 pages, so turning has
    // nowhere to go and stays at 0.
    empty->setDatas(numbers(3));
    EXPECT_EQ(empty->pageSize(), 0);
    EXPECT_EQ(empty->totalPages(), 0);
    empty->nextPage();
    EXPECT_EQ(empty->curPage(), 0);
}
