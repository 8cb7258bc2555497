/*
 * Turns CSV tables into nested JSON objects and reads records out of them by comma-separated keys.
 * importVo() gets the decoded table through RM::CSV(), builds the result in a local object and
 * stores it in pool_ last, replacing an earlier table of that id. getRecord() follows the same
 * nesting, one key part per level, and can also fill a typed object.
 */
#include "common/manager/data/DM.h"

#include "common/manager/resource/RM.h"
#include "mkit/utils/StringUtils.h"
#include "mkit/utils/debug/CT.h"

#include <cstdlib>

namespace common {

void DM::importVo(const std::shared_ptr<ResourceVo>& resource) {
    if (!resource)
        return;
    if (resource->type != "csv") {
        mkit::CT::trace(resource->id + "为非csv类型");
        return;
    }
    auto csv = RM::CSV()->getCSV(resource->id);
    if (!csv)
        return;
    const auto& header = csv->header();
    int extraKeys = 0;
    if (!resource->param.empty()) {
        // param counts the key columns: "3" means two keys after the first. Text that is no number
        // reads as 0 and ends up as no extra keys.
        extraKeys = std::atoi(resource->param.c_str()) - 1;
        if (extraKeys < 0)
            extraKeys = 0;
    }
    nlohmann::json table = nlohmann::json::object();
    const auto& rows = csv->arr;
    for (std::size_t i = 1; i < rows.size(); ++i) { // row 0 is the description line
        const auto& row = rows[i];
        if (row.empty())
            continue;
        const std::string& key = row[0];
        // Rows with the same first key are merged into one record, so rows that differ only in an
        // inner key sit side by side; for equal keys the later row overwrites the fields.
        nlohmann::json record = table.contains(key) ? table[key] : nlohmann::json::object();
        nlohmann::json* level = &record;
        for (std::size_t j = 0; j < header.size(); ++j) {
            // The first extraKeys columns open levels instead of writing fields. With extraKeys 1,
            // header id,lv,hp and row 7,2,50, the record under "7" is {"2": {"lv": "2", "hp":
            // "50"}}.
            if (static_cast<int>(j) < extraKeys) {
                // A short row has no value for an inner key; it stays at the current level.
                if (j + 1 >= row.size())
                    continue;
                nlohmann::json& inner = (*level)[row[j + 1]];
                if (!inner.is_object())
                    inner = nlohmann::json::object();
                level = &inner;
                continue;
            }
            (*level)[header[j]] = j < row.size() ? row[j] : std::string();
        }
        table[key] = std::move(record);
    }
    pool_[resource->id] = std::move(table);
}

nlohmann::json DM::getRecord(const std::string& id, const std::string& key,
                             mkit::Reflectable* inject) const {
    auto parts = mkit::StringUtils::split(key, ",");
    auto it = pool_.find(id);
    if (it == pool_.end()) {
        mkit::CT::trace("静态数据中不存在[" + id + "]的数据池");
        return nullptr;
    }
    const nlohmann::json& table = it->second;
    if (!table.contains(parts[0])) {
        mkit::CT::trace("静态数据[" + id + "]中不存在主键为[" + parts[0] + "]的数据");
        return nullptr;
    }
    const nlohmann::json* level = &table;
    for (auto& part : parts) {
        if (level->is_object() && level->contains(part))
            level = &(*level)[part];
        else
            mkit::CT::trace("静态数据[" + id + "]中不存在多重键为[" + key + "]的数据");
    }
    if (inject && level->is_object()) {
        for (auto& f : inject->fieldTable()) {
            if (!level->contains(f.name))
                continue;
            // A field that rejects its value is traced and skipped, so the remaining fields are
            // still filled.
            try {
                f.set(inject, (*level)[f.name]);
            } catch (const std::exception&) {
                mkit::CT::trace("非法的静态数据直接映射！对象[" +
                                mkit::demangledName(typeid(*inject)) + "]的[" + f.name +
                                "]属性,映射csv资源[" + id + "]的[" + key + "]上的属性[" + f.name +
                                "]");
            }
        }
    }
    // Returned by value: changing the result leaves the pooled table as it was.
    return *level;
}

} // namespace common
