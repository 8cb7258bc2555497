/*
 * Holds one map's data and keeps its site text and coordinates in step. JSON records reach it
 * through the field table in describe, where site has its own setter; summaries pass through a
 * filter first.
 */
#include "mygame/model/map/vo/MapVo.h"

#include "mkit/data/Mapper.h"
#include "mygame/Setting.h"
#include "mygame/model/SiteText.h"

namespace mygame {

// A map has the minimum size until a record or the shown picture gives another.
MapVo::MapVo() : width(Setting::mapMinWidth), height(Setting::mapMinHeight) {}

// "3,4" gives x 3 and y 4. Writing x or y directly does not change the text.
void MapVo::setSite(const std::string& site) {
    site_ = site;
    auto [sx, sy] = parseSite(site);
    x = sx;
    y = sy;
}

// 64-bit arithmetic: the neighbours of a site at the end of the range are still texts of numbers.
std::string MapVo::upSite() const {
    // y grows downwards: above 3,4 lies 3,3.
    return siteText(x, std::int64_t(y) - 1);
}
std::string MapVo::rightSite() const {
    return siteText(std::int64_t(x) + 1, y);
}
std::string MapVo::downSite() const {
    return siteText(x, std::int64_t(y) + 1);
}
std::string MapVo::leftSite() const {
    return siteText(std::int64_t(x) - 1, y);
}

// A summary that is not an object gives a default record with an empty site.
std::shared_ptr<MapVo> MapVo::fromSummary(const nlohmann::json& summary) {
    auto vo = std::make_shared<MapVo>();
    if (!summary.is_object())
        return vo;
    nlohmann::json read = nlohmann::json::object();
    // Copying just these members keeps any others in the summary from reaching the record; a
    // missing one leaves its default.
    for (const char* member : {"name", "site", "info"})
        if (auto it = summary.find(member); it != summary.end())
            read[member] = *it;
    mkit::Mapper::fillVariables(*vo, read);
    return vo;
}

void MapVo::describe(Table& t) {
    MKIT_FIELD(t, MapVo, map_id);
    MKIT_FIELD(t, MapVo, info);
    MKIT_FIELD(t, MapVo, name);
    MKIT_FIELD(t, MapVo, img);
    MKIT_FIELD(t, MapVo, bgm);
    mkit::FieldInfo site;
    site.name = "site";
    site.type = "String";
    site.get = [](const void* o) { return nlohmann::json(static_cast<const MapVo*>(o)->site()); };
    // A null keeps the present site; any other value goes through setSite, so x and y follow it.
    site.set = [](void* o, const nlohmann::json& v) {
        if (v.is_null())
            return;
        std::string text;
        mkit::detail::assign(text, v);
        static_cast<MapVo*>(o)->setSite(text);
    };
    t.fields.push_back(std::move(site));
    MKIT_FIELD(t, MapVo, x);
    MKIT_FIELD(t, MapVo, y);
    MKIT_FIELD(t, MapVo, width);
    MKIT_FIELD(t, MapVo, height);
}

} // namespace mygame
