#pragma once
// A list of data values shown one page at a time in the item slots of its skin ("item_1",
// "item_2", ... up to the first missing number; their count is the page size), with single or
// multiple selection.
//
// * setDatas: new data, every selection cleared, the current page shown again where it still
//   exists; UIEvent "pageturn" then "dataupdate".
// * turnPage clamps to 1..totalPages (0 when there is no data) and shows the page when it is
//   another one or when asked to refresh; "pageturn" after each page shown.
// * A slot's "moselect": in single selection its value becomes curSelectedItemData (listeners of
//   the list's "moselect" see it before the slots change), then that slot alone shows selected;
//   in multiple selection its flag is set unless multiSelectedMax flags are set already. A slot's
//   "realeseSelect" clears its flag in multiple selection, silently.
//
// Slots are MoListItem unless setItemClass<T>() says otherwise, before the skin arrives.
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoListItem.h"

#include <functional>
#include <memory>
#include <vector>

namespace mkit {

class MoDataList : public UIComponent {
    MKIT_COMPONENT(MoDataList)
public:
    explicit MoDataList(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool autoSize = true,
                        double w = 50, double h = 50);

    template <class T> void setItemClass() {
        static_assert(std::is_base_of_v<MoListItem, T>);
        itemClass_ = [] { return std::static_pointer_cast<MoListItem>(engine::make<T>()); };
    }

    const std::vector<std::shared_ptr<MoListItem>>& itemArray() const { return items_; }
    int pageSize() const { return static_cast<int>(items_.size()); }
    const std::vector<AnyValue>& itemDataArray() const { return datas_; }
    const AnyValue& curSelectedItemData() const { return curSelected_; }
    bool multiSelected() const { return multiSelected_; }
    void setMultiSelected(bool v) { multiSelected_ = v; }
    int multiSelectedMax() const { return multiSelectedMax_; }
    void setMultiSelectedMax(int v) { multiSelectedMax_ = v; }
    int curPage() const { return curPage_; }

    void setDatas(std::vector<AnyValue> list);
    void turnPage(int page = 1, bool refresh = false);
    // Serve as click listeners of page buttons too.
    void prevPage(engine::Event* = nullptr);
    void nextPage(engine::Event* = nullptr);
    void onPrevClick(engine::Event& e) { prevPage(&e); }
    void onNextClick(engine::Event& e) { nextPage(&e); }
    // Clears the single selection and shows the current page again.
    void refresh();
    void showDataOnPage(const std::vector<AnyValue>& values);

    int totalItems() const { return static_cast<int>(datas_.size()); }
    int totalPages() const;
    int curSelectedNum() const;
    std::vector<AnyValue> curSelectedItemDataArray() const;
    // setDatas with an empty list.
    void reset() override;

protected:
    void onSkinComplete() override;

private:
    int slotOf(const engine::Event& e) const;
    void onItemSelect(engine::Event& e);
    void onItemRelease(engine::Event& e);

    std::function<std::shared_ptr<MoListItem>()> itemClass_;
    std::vector<std::shared_ptr<MoListItem>> items_;
    std::vector<AnyValue> datas_;
    std::vector<bool> flags_;
    AnyValue curSelected_;
    bool multiSelected_ = false;
    int multiSelectedMax_ = 0;
    int curPage_ = 1;
};

} // namespace mkit
