/*
 * Plays the demo's click and background music from files on disk. Each file is checked, read whole
 * and decoded in load(), which logs a failure and returns null, so the callers just skip that
 * sound. An empty dir_ turns everything off. The music goes through the shared BgmPlayer, the
 * click straight to the mixer.
 */
#include "DemoSound.h"

#include "engine/core/Log.h"
#include "engine/media/Sound.h"
#include "mkit/sound/BgmPlayer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace demo {

namespace fs = std::filesystem;

DemoSound::DemoSound(std::string assetsDir) {
    if (!assetsDir.empty())
        dir_ = (fs::path(assetsDir) / "sound").string() + "/";
}

DemoSound::~DemoSound() {
    // A negative index_ means nextMusic() never chose a piece, so this object leaves the shared
    // player alone.
    if (index_ < 0)
        return;
    auto bgm = mkit::BgmPlayer::getInstance();
    if (const auto& music = bgm->mysound())
        music->stop();
    bgm->destory();
}

std::shared_ptr<engine::Sound> DemoSound::load(std::string_view file) const {
    const std::string path = dir_ + std::string(file);
    auto fail = [&](const std::string& why) -> std::shared_ptr<engine::Sound> {
        engine::logError("demo: cannot play " + path + ": " + why);
        return nullptr;
    };
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return fail("no such file");
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    // Checked before reading, so an oversized file is not pulled into memory; exactly 32 MB still
    // passes.
    if (size > kMaxFileBytes)
        return fail("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof())
        return fail("cannot read the file");
    try {
        return engine::Sound::decode(bytes, std::string(file));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void DemoSound::click() {
    if (!enabled())
        return;
    if (!clickLoaded_) { // once: a missing click is reported once, not on every press
        click_ = load(kClick);
        clickLoaded_ = true;
    }
    if (click_)
        engine::Mixer::instance().play(click_);
}

void DemoSound::nextMusic() {
    if (!enabled())
        return;
    // Moves on before loading, so a piece that fails is passed over on the next call instead of
    // being tried again at once. From -1 it goes to 0, and from 4 back to 0.
    index_ = (index_ + 1) % static_cast<int>(kMusic.size());
    const std::string_view file = kMusic[static_cast<std::size_t>(index_)];
    auto sound = load(file);
    if (!sound)
        return; // the piece playing now goes on
    // The player fades the current piece out before this one starts.
    mkit::BgmPlayer::getInstance()->play(
        std::make_shared<mkit::MoSound>(std::string(file), std::move(sound)), nullptr);
}

} // namespace demo
