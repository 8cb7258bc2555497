/*
 * Turns pooled records into XML documents and sounds. getXML() parses into a new document on each
 * call, so callers can change theirs freely, while getSound() tries the pool, the application's
 * class space and streaming in that order.
 */
#include "common/manager/resource/RM.h"
#include "common/manager/resource/SndManager.h"
#include "common/manager/resource/XmlManager.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/utils/debug/CT.h"

#include <stdexcept>

namespace common {

std::shared_ptr<pugi::xml_document> XmlManager::getXML(const std::string& id) const {
    auto doc = std::make_shared<pugi::xml_document>();
    auto r = getResource(id);
    if (!r)
        return doc;
    const std::string* text = r->dataIf<std::string>();
    if (!text)
        return doc;
    auto result = doc->load_buffer(text->data(), text->size());
    if (!result) {
        mkit::CT::trace("资源" + id + "不是正确的XML: " + result.description() + " (位置 " +
                        std::to_string(result.offset) + ")");
        // A failed parse can leave a partial tree behind; the reset makes the result empty.
        doc->reset();
    }
    return doc;
}

std::shared_ptr<engine::SoundBytes> SndManager::getSound(const std::string& id) {
    // A pooled record ends the search even when it holds no sound, and the result is then null.
    if (auto it = pool.find(id); it != pool.end()) {
        auto p = it->second->dataIf<std::shared_ptr<engine::SoundBytes>>();
        return p ? *p : nullptr;
    }
    auto& space = engine::skin::ClassSpace::application();
    if (auto sound = space.createSound(id)) {
        auto r = std::make_shared<ResourceVo>();
        r->type = "mp3";
        r->id = id;
        r->setData(sound);
        push(r);
        return sound;
    }
    // The search starts at index 1, so "a.mp3" matches but a bare ".mp3" does not. Streamed sounds
    // are not pooled.
    if (id.find(".mp3", 1) != std::string::npos || id.find("http://") != std::string::npos) {
        auto s = std::make_shared<engine::SoundBytes>();
        s->name = id;
        s->streamFrom = id;
        return s;
    }
    throw std::runtime_error(id + "的声音文件哪里都没有啊亲!");
}

} // namespace common
