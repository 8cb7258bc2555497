#pragma once
#include "common/manager/base/BaseResourceManager.h"
#include "mkit/utils/csv/Csv.h"

namespace common {

// CSV tables by id. Every arriving table is imported into the static tables (DM) at once.
class CsvManager : public BaseResourceManager {
public:
    // A new reader that has decoded the stored text with default settings; none for a missing id.
    std::shared_ptr<mkit::Csv> getCSV(const std::string& id) const;
    void push(const std::shared_ptr<ResourceVo>& resource) override;
};

} // namespace common
