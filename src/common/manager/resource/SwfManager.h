#pragma once
#include "common/manager/base/BaseResourceManager.h"
#include "engine/display/DisplayObject.h"

namespace common {

// The roots of loaded graphics libraries (skin libraries) by id.
class SwfManager : public BaseResourceManager {
public:
    std::shared_ptr<engine::DisplayObject> getSWF(const std::string& id) const {
        auto r = getResource(id);
        if (!r)
            return nullptr;
        auto p = r->dataIf<std::shared_ptr<engine::DisplayObject>>();
        return p ? *p : nullptr;
    }
};

} // namespace common
