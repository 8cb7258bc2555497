/*
 * Stores and fetches single values inside JSON records of the local storage. Both methods read the
 * whole record for each call and keep no copy, and both turn standard exceptions into a logged
 * warning.
 */
#include "mkit/utils/Saver.h"

#include "engine/core/Log.h"
#include "engine/storage/LocalStorage.h"

namespace mkit {

void Saver::save(const std::string& record, const std::string& key, const nlohmann::json& value) {
    try {
        // The record is read first and written back whole, so its other keys survive the change.
        nlohmann::json object = engine::LocalStorage::read(record);
        object[key] = value;
        engine::LocalStorage::write(record, object);
    } catch (const std::exception& e) {
        engine::logWarning("[Saver] " + record + "/" + key + " not saved: " + e.what());
    }
}

std::optional<nlohmann::json> Saver::get(const std::string& record, const std::string& key) {
    try {
        nlohmann::json object = engine::LocalStorage::read(record);
        auto it = object.find(key);
        // In this JSON library find also returns end() for a value that is not an object, so such
        // a record yields none without an exception.
        if (it == object.end())
            return std::nullopt;
        return *it;
    } catch (const std::exception& e) {
        engine::logWarning("[Saver] " + record + "/" + key + " not read: " + e.what());
        return std::nullopt;
    }
}

} // namespace mkit
