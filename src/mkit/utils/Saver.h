#pragma once
// Values kept in named local storage records between runs (the last user name: record "vnk",
// key "username"). A record that cannot be written or read is reported in the debug trace and the
// game goes on: get() then yields none.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mkit {

struct Saver {
    // Stores the value under the key and writes the record out at once.
    static void save(const std::string& record, const std::string& key,
                     const nlohmann::json& value);
    // The value stored under the key, or none.
    static std::optional<nlohmann::json> get(const std::string& record, const std::string& key);
};

} // namespace mkit
