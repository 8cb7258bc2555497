#pragma once
// Holds the resource list: one ResourceVo per `resource` element of config.xml, in file order.
#include "common/net/resource/ResourceVo.h"
#include "mkit/utils/core/Singleton.h"

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace common {

using ResourceList = std::vector<std::shared_ptr<ResourceVo>>;

class ConfigManager : public mkit::SingletonOf<ConfigManager> {
public:
    // Appends one record per `resource` element of the `config` root (a second call appends).
    void setup(const pugi::xml_document& doc);
    std::shared_ptr<ResourceVo> getResource(const std::string& id) const;
    ResourceList getResourceTeam(const std::string& team) const;
    ResourceList getResourceWhenStart() const;
    const ResourceList& resourceList() const { return list_; }
    const pugi::xml_document& document() const { return doc_; }

    // The size attribute in bytes: "3000", "-1", "2KB" (x1024), "1.5mb" (x1048576), "300b"; the
    // conversion of mkit::Paster::sizeFormat.
    static std::int32_t sizeFormat(const std::string& size);

private:
    pugi::xml_document doc_;
    ResourceList list_;
};

} // namespace common
