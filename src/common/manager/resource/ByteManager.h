#pragma once
#include "common/manager/base/BaseResourceManager.h"

namespace common {

// Raw bytes by id.
class ByteManager : public BaseResourceManager {
public:
    // The stored bytes, or none.
    const std::string* getBytes(const std::string& id) const {
        auto r = getResource(id);
        return r ? r->dataIf<std::string>() : nullptr;
    }
};

} // namespace common
