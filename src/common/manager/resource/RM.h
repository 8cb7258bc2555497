/*
 * Holds one manager of each kind and offers two ways to the same objects. The static accessors
 * return the concrete class for typed reads such as getCSV(), while add(), remove() and getMng()
 * choose by type text and work through the base class. A record filed by add() is therefore
 * visible at once through the matching accessor.
 */
#pragma once
// The registry of the typed resource managers, by the type text of a record.
#include "common/manager/resource/ByteManager.h"
#include "common/manager/resource/CsvManager.h"
#include "common/manager/resource/PicManager.h"
#include "common/manager/resource/SndManager.h"
#include "common/manager/resource/SwfManager.h"
#include "common/manager/resource/XmlManager.h"
#include "mkit/utils/core/Singleton.h"

#include <map>

namespace common {

class RM : public mkit::SingletonOf<RM> {
public:
    RM();
    // The class-level slots; reaching one creates the registry first.
    static std::shared_ptr<SwfManager> SWF() { return getInstance()->swf_; }
    static std::shared_ptr<XmlManager> XML() { return getInstance()->xml_; }
    static std::shared_ptr<PicManager> PIC() { return getInstance()->pic_; }
    static std::shared_ptr<CsvManager> CSV() { return getInstance()->csv_; }
    static std::shared_ptr<SndManager> SND() { return getInstance()->snd_; }
    static std::shared_ptr<ByteManager> BYTE() { return getInstance()->byte_; }

    // Files the record with the manager of its type.
    void add(const std::shared_ptr<ResourceVo>& resource);
    // A null record or a type without a manager is ignored, here without a trace.
    void remove(const std::shared_ptr<ResourceVo>& resource);
    // Null for an unknown type; the match is exact, so "PNG" finds nothing.
    std::shared_ptr<BaseResourceManager> getMng(const std::string& type) const;
    const std::map<std::string, std::shared_ptr<BaseResourceManager>>& mngMap() const {
        return map_;
    }

private:
    // The managers exist before the constructor body runs, which copies their pointers into map_.
    std::shared_ptr<SwfManager> swf_ = std::make_shared<SwfManager>();
    std::shared_ptr<XmlManager> xml_ = std::make_shared<XmlManager>();
    std::shared_ptr<PicManager> pic_ = std::make_shared<PicManager>();
    std::shared_ptr<CsvManager> csv_ = std::make_shared<CsvManager>();
    std::shared_ptr<SndManager> snd_ = std::make_shared<SndManager>();
    std::shared_ptr<ByteManager> byte_ = std::make_shared<ByteManager>();
    std::map<std::string, std::shared_ptr<BaseResourceManager>> map_;
};

} // namespace common
