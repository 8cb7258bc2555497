#pragma once
// The static tables: every CSV table, as soon as it has arrived, becomes a map from key to record
// (an object of the row's texts by header name), looked up by table id and key.
#include "common/net/resource/ResourceVo.h"
#include "mkit/data/Fields.h"
#include "mkit/utils/core/Singleton.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace common {

class DM : public mkit::SingletonOf<DM> {
public:
    // The record (or nested map) under the key; none (null) with a trace when it is missing.
    // With `inject`, the fields of the typed object that the record names are filled from it.
    static nlohmann::json get(const std::string& resourceId, const std::string& key,
                              mkit::Reflectable* inject = nullptr) {
        return getInstance()->getRecord(resourceId, key, inject);
    }
    static nlohmann::json get(const std::string& resourceId, long long key,
                              mkit::Reflectable* inject = nullptr) {
        return get(resourceId, std::to_string(key), inject);
    }
    static const std::map<std::string, nlohmann::json>& POOL() { return getInstance()->pool_; }

    nlohmann::json getRecord(const std::string& resourceId, const std::string& key,
                             mkit::Reflectable* inject = nullptr) const;
    // Builds the table of a CSV resource and stores it under the resource's id.
    void importVo(const std::shared_ptr<ResourceVo>& resource);

private:
    std::map<std::string, nlohmann::json> pool_;
};

} // namespace common
