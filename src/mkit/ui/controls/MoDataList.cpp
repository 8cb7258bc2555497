/*
 * Pages a list of values through a fixed row of slots. datas_ and flags_ run in parallel, one
 * selection flag for each value, and a slot reaches its value by position: (curPage_ - 1) *
 * pageSize() + slot index. New data goes through setDatas, refresh and turnPage to showDataOnPage,
 * which fills, marks or hides the slots. Clicks come back as slot events, which slotOf turns into
 * an index before the selection is changed. Slots exist only once the skin is complete, and until
 * then the page size is 0.
 */
#include "mkit/ui/controls/MoDataList.h"

#include "mkit/event/UIEvent.h"

#include <algorithm>
#include <string>

namespace mkit {

void MoDataList::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    t.numbered("item_", &MoListItem::classInfo);
}

MoDataList::MoDataList(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                       double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void MoDataList::onSkinComplete() {
    // Falls back to plain MoListItem only when no factory was set. The factory is read while slots
    // are being built, so a later setItemClass affects the next skin and not the slots already
    // made.
    if (!itemClass_)
        setItemClass<MoListItem>();
    // Slots of an earlier skin may still be held by others through itemArray, so they are unhooked
    // before being dropped and can no longer select anything here.
    for (auto& item : items_) {
        item->removeEventListener(UIEvent::SELECT, engine::bind(this, &MoDataList::onItemSelect));
        item->removeEventListener(UIEvent::SELECT_RELEASE,
                                  engine::bind(this, &MoDataList::onItemRelease));
    }
    items_.clear();
    auto* box = dynamic_cast<engine::DisplayContainer*>(skin().get());
    if (!box)
        return;
    for (int n = 1;; ++n) {
        auto child = box->getChildByName("item_" + std::to_string(n));
        if (!child)
            break;
        auto item = itemClass_();
        item->setSkin(child);
        item->addEventListener(UIEvent::SELECT, engine::bind(this, &MoDataList::onItemSelect));
        item->addEventListener(UIEvent::SELECT_RELEASE,
                               engine::bind(this, &MoDataList::onItemRelease));
        // A new slot stays hidden until showDataOnPage hands it a value.
        item->setVisible(false);
        items_.push_back(item);
    }
}

void MoDataList::setDatas(std::vector<AnyValue> list) {
    datas_ = std::move(list);
    // Must follow the data and precede refresh: showDataOnPage indexes flags_ with positions found
    // in datas_, so both need the same length.
    flags_.assign(datas_.size(), false);
    refresh();
    UIEvent e(UIEvent::DATA_UPDATE);
    dispatchEvent(e);
}

int MoDataList::totalPages() const {
    int size = pageSize();
    // Division rounded up: 11 values in 4 slots give (11 + 3) / 4 = 3 pages. Without slots the
    // answer is 0, which also avoids dividing by zero.
    return size == 0 ? 0 : (totalItems() + size - 1) / size;
}

void MoDataList::turnPage(int page, bool refresh) {
    // The upper limit is tested first, so page 1 of an empty list becomes 0. The next refresh with
    // data raises that 0 to 1 again.
    int total = totalPages();
    if (page > total)
        page = total;
    else if (page < 1)
        page = 1;
    if (page == curPage_ && !refresh)
        return;
    curPage_ = page;
    // With 4 slots, page 3 starts at index 8. Page 0 would give -4 and is raised to 0, and the cap
    // at the data size keeps the iterator below within range.
    std::size_t from = static_cast<std::size_t>(std::max(0, (page - 1) * pageSize()));
    from = std::min(from, datas_.size());
    // Passes everything from the page start onward; showDataOnPage reads no more values than there
    // are slots.
    showDataOnPage(
        std::vector<AnyValue>(datas_.begin() + static_cast<std::ptrdiff_t>(from), datas_.end()));
}

void MoDataList::prevPage(engine::Event*) {
    turnPage(curPage_ - 1);
}

void MoDataList::nextPage(engine::Event*) {
    turnPage(curPage_ + 1);
}

void MoDataList::refresh() {
    // Only the single selection is dropped. flags_ is left alone, so multiple selections survive a
    // refresh and are cleared by setDatas.
    curSelected_ = AnyValue();
    turnPage(curPage_, true);
}

void MoDataList::showDataOnPage(const std::vector<AnyValue>& values) {
    for (std::size_t k = 0; k < items_.size(); ++k) {
        auto& item = items_[k];
        // A slot past the end of the values, or one whose value is empty, is hidden and keeps its
        // old data.
        if (k < values.size() && values[k].hasValue()) {
            item->setVisible(true);
            item->setData(values[k]);
            if (multiSelected_) {
                // The values arrive without their positions, so the flag is found by searching
                // datas_. A value that is not in the list shows unselected.
                auto at = std::find(datas_.begin(), datas_.end(), values[k]);
                item->setSelected(at != datas_.end() &&
                                  flags_[static_cast<std::size_t>(at - datas_.begin())]);
            } else {
                item->setSelected(values[k] == curSelected_);
            }
        } else {
            item->setVisible(false);
        }
    }
    UIEvent e(UIEvent::PAGE_TURN);
    dispatchEvent(e);
}

int MoDataList::curSelectedNum() const {
    // Counts over the whole list, so selections on other pages count towards multiSelectedMax_
    // too.
    return static_cast<int>(std::count(flags_.begin(), flags_.end(), true));
}

std::vector<AnyValue> MoDataList::curSelectedItemDataArray() const {
    // Single selection gives exactly one entry, which is an empty value when nothing is selected.
    if (!multiSelected_)
        return {curSelected_};
    std::vector<AnyValue> out;
    for (std::size_t i = 0; i < datas_.size(); ++i)
        if (flags_[i])
            out.push_back(datas_[i]);
    return out;
}

void MoDataList::reset() {
    setDatas({});
}

// Compares with the object the listener was attached to. An event from elsewhere gives -1, which
// callers must reject before indexing.
int MoDataList::slotOf(const engine::Event& e) const {
    for (std::size_t k = 0; k < items_.size(); ++k)
        if (items_[k].get() == e.currentTarget())
            return static_cast<int>(k);
    return -1;
}

void MoDataList::onItemSelect(engine::Event& e) {
    int k = slotOf(e);
    // Slot 1 on page 3 with 4 slots is position (3 - 1) * 4 + 1 = 9. On page 0 the result is
    // negative and is refused below.
    long long at = static_cast<long long>(curPage_ - 1) * pageSize() + k;
    if (k < 0 || at < 0 || at >= totalItems())
        return; // a slot that shows nothing has nothing to select
    auto pos = static_cast<std::size_t>(at);
    if (multiSelected_) {
        // A maximum of 0 means no limit. At the limit the click is dropped without an event and
        // the slot stays as it was.
        if (multiSelectedMax_ != 0 && curSelectedNum() >= multiSelectedMax_)
            return;
        flags_[pos] = true;
        items_[static_cast<std::size_t>(k)]->setSelected(true);
        UIEvent select(UIEvent::SELECT);
        dispatchEvent(select);
        return;
    }
    curSelected_ = datas_[pos];
    UIEvent select(UIEvent::SELECT);
    dispatchEvent(select);
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(static_cast<int>(i) == k);
}

// Single selection ignores releases: there the selection moves with the next select or is cleared
// by refresh.
void MoDataList::onItemRelease(engine::Event& e) {
    if (!multiSelected_)
        return;
    int k = slotOf(e);
    long long at = static_cast<long long>(curPage_ - 1) * pageSize() + k;
    if (k < 0 || at < 0 || at >= totalItems())
        return;
    flags_[static_cast<std::size_t>(at)] = false;
    items_[static_cast<std::size_t>(k)]->setSelected(false);
}

} // namespace mkit
