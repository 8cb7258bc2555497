#pragma once
#include "common/manager/base/BaseResourceManager.h"
#include "engine/loader/SoundBytes.h"

namespace common {

// Sounds by id: a loaded file, else a sound symbol of a loaded skin library (stored on first
// use), else a sound that streams from the id taken as a path or URL.
class SndManager : public BaseResourceManager {
public:
    // Throws std::runtime_error("<id>的声音文件哪里都没有啊亲!") when the sound is nowhere.
    std::shared_ptr<engine::SoundBytes> getSound(const std::string& id);
};

} // namespace common
