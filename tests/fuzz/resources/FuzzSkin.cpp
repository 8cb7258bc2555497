// libFuzzer target: the skin-library reader rejects a document that is no library with SkinError
// and nothing else, leaves faulty symbols out, and whatever it keeps can be instantiated.
#include "engine/core/Loop.h"
#include "engine/skin/SkinLibrary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Loop loop(engine::Loop::Time::Virtual);
    std::shared_ptr<engine::skin::SkinLibrary> lib;
    try {
        std::vector<engine::skin::SkinProblem> problems;
        lib = engine::skin::SkinLibrary::load(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.skin", problems);
    } catch (const engine::skin::SkinError&) {
        return 0;
    }
    for (auto& name : lib->symbolNames()) {
        if (auto clip = lib->createClip(name)) {
            for (int f = 1; f <= clip->totalFrames() && f <= 8; ++f)
                clip->gotoAndStop(f);
            clip->getBounds(clip.get());
        }
        lib->createBitmapData(name);
        lib->createSound(name);
    }
    return 0;
}
