#pragma once
// The base of the typed resource managers: a pool of loaded records by id.
#include "common/net/resource/ResourceVo.h"

#include <map>
#include <memory>
#include <string>

namespace common {

class BaseResourceManager {
public:
    virtual ~BaseResourceManager() = default;
    // Stores the record under its id, replacing an earlier one.
    virtual void push(const std::shared_ptr<ResourceVo>& resource);
    // The record, or none after the trace "没有id为<id>的资源".
    std::shared_ptr<ResourceVo> getResource(const std::string& id) const;
    // The record's data, or none (empty) after the same trace.
    std::any getData(const std::string& id) const;
    // Disposes and removes the record stored under the id and returns it; none if there is none.
    virtual std::shared_ptr<ResourceVo> remove(const std::string& id);
    bool hasResource(const std::string& id) const { return pool.count(id) != 0; }

protected:
    std::map<std::string, std::shared_ptr<ResourceVo>> pool;
};

} // namespace common
