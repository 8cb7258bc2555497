#pragma once
#include "common/manager/base/BaseResourceManager.h"

#include <pugixml.hpp>

namespace common {

// XML documents by id, parsed anew from the stored text on every call.
class XmlManager : public BaseResourceManager {
public:
    // An empty document for a missing id (after the trace) or a text that is not XML (traced).
    std::shared_ptr<pugi::xml_document> getXML(const std::string& id) const;
};

} // namespace common
