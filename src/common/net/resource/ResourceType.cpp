/*
 * Maps a resource's type text to a new file loader. The match is exact and case-sensitive, so
 * "PNG" gets nullptr, on which ResourceLoader::next() marks the record failed and throws.
 */
#include "common/net/resource/ResourceType.h"

#include "mkit/net/MoByteLoader.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoSoundLoader.h"
#include "mkit/net/MoStringLoader.h"

namespace common {

std::shared_ptr<mkit::MoLoader> ResourceType::createLoader(const std::string& type) {
    if (type == SWF || type == JPG || type == PNG)
        return std::make_shared<mkit::MoDisplayLoader>();
    if (type == XML || type == CSV)
        return std::make_shared<mkit::MoStringLoader>();
    if (type == MP3)
        return std::make_shared<mkit::MoSoundLoader>();
    if (type == BYTE)
        return std::make_shared<mkit::MoByteLoader>();
    return nullptr;
}

} // namespace common
