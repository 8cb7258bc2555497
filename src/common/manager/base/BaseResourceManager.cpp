/*
 * Keeps shared records in a map by id, so a lookup hands out the very object the pool holds.
 * getData() goes through getResource() and shares its trace, while remove() misses silently.
 */
#include "common/manager/base/BaseResourceManager.h"

#include "mkit/utils/debug/CT.h"

namespace common {

void BaseResourceManager::push(const std::shared_ptr<ResourceVo>& r) {
    if (r)
        pool[r->id] = r;
}

std::shared_ptr<ResourceVo> BaseResourceManager::getResource(const std::string& id) const {
    auto it = pool.find(id);
    if (it == pool.end()) {
        mkit::CT::trace("没有id为" + id + "的资源");
        return nullptr;
    }
    return it->second;
}

std::any BaseResourceManager::getData(const std::string& id) const {
    auto r = getResource(id);
    return r ? r->data() : std::any();
}

std::shared_ptr<ResourceVo> BaseResourceManager::remove(const std::string& id) {
    auto it = pool.find(id);
    if (it == pool.end())
        return nullptr;
    auto r = it->second;
    // The record is shared, so other holders see it disposed as well.
    r->dispose();
    pool.erase(it);
    return r;
}

} // namespace common
