#pragma once
// One site's map. `site` is a property: writing it also sets x and y.
#include "mkit/data/Fields.h"
#include "mygame/model/user/vo/UserVo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mygame {

class MapVo : public mkit::Fields<MapVo> {
public:
    MapVo();

    std::string map_id;
    std::string info;
    std::string name;
    // The users on the site; only the current map has a list.
    std::optional<std::vector<std::shared_ptr<UserVo>>> userList;
    std::string img;
    std::string bgm;

    const std::string& site() const { return site_; }
    void setSite(const std::string& site);

    int x = 0;
    int y = 0;
    int width;
    int height;

    // The four neighbours in the x,y form.
    std::string upSite() const;
    std::string rightSite() const;
    std::string downSite() const;
    std::string leftSite() const;

    // A record of a map summary: its name, site and info only.
    static std::shared_ptr<MapVo> fromSummary(const nlohmann::json& summary);

    static void describe(Table& t);

private:
    std::string site_;
};

} // namespace mygame
