#pragma once
// The type texts of the resource list and the file loader chosen for each.
#include "mkit/net/base/MoLoader.h"

#include <memory>
#include <string>

namespace common {

struct ResourceType {
    static constexpr const char* SWF = "swf";
    static constexpr const char* JPG = "jpg";
    static constexpr const char* PNG = "png";
    static constexpr const char* XML = "xml";
    static constexpr const char* CSV = "csv";
    static constexpr const char* MP3 = "mp3";
    static constexpr const char* BYTE = "byte";

    // A new loader for the type, or none for any other text.
    static std::shared_ptr<mkit::MoLoader> createLoader(const std::string& type);
};

} // namespace common
