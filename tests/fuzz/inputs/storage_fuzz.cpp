// Fuzz target of local storage's file: any bytes in the record file read as an object (an
// unreadable one as empty), the values the game reads from it (the remembered name, the volume
// and mute) are taken or ignored without a crash, and the record can be written again and read
// back as written.
#include "common/center/SoundSettings.h"
#include "engine/core/Log.h"
#include "engine/media/Sound.h"
#include "engine/storage/LocalStorage.h"
#include "mkit/utils/Saver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto dir = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("varnok-fuzz-storage-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        engine::LocalStorage::setDirectory(p);
        engine::Mixer::forceNull(true);
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
        return p;
    }();
    {
        std::ofstream out(engine::LocalStorage::pathOf("vnk"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    nlohmann::json object = engine::LocalStorage::read("vnk");
    if (!object.is_object())
        std::abort();
    if (auto name = mkit::Saver::get("vnk", "username"); name && name->is_string())
        (void)name->get<std::string>();
    common::SoundSettings::load();
    const double v = common::SoundSettings::volume();
    if (!(v >= 0 && v <= 1))
        std::abort();
    // Written again, the record reads back as written.
    mkit::Saver::save("vnk", "username", "小明");
    nlohmann::json back = engine::LocalStorage::read("vnk");
    if (!back.is_object() || back.value("username", "") != "小明")
        std::abort();
    return 0;
}
