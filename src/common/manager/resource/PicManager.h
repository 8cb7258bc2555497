#pragma once
#include "common/manager/base/BaseResourceManager.h"
#include "engine/display/Bitmap.h"

namespace common {

// Pictures by id; the pixels of each loaded picture are also cached in BitFactory under its id.
class PicManager : public BaseResourceManager {
public:
    // A new bitmap over the pixels cached under the id (shared, not copied); none when no record
    // is stored under the id.
    std::shared_ptr<engine::Bitmap> getPIC(const std::string& id) const;
    // Throws std::runtime_error when a loaded record holds no bitmap (a wrong type in config.xml).
    void push(const std::shared_ptr<ResourceVo>& resource) override;
    std::shared_ptr<ResourceVo> remove(const std::string& id) override;
};

} // namespace common
