#pragma once
// Named local storage records that survive restarts: one JSON object per record, in
// `<dir>/<name>.json`, where <dir> is $XDG_DATA_HOME/varnok (default ~/.local/share/varnok).
// Writes go to a temporary file that then replaces the record (a crash never leaves half a
// record). A record file that cannot be read as a JSON object reads as empty and the problem is
// logged; the next write replaces it.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class LocalStorage {
public:
    // The folder of the records: set explicitly (tests), or from the environment.
    static std::filesystem::path directory();
    static void setDirectory(std::optional<std::filesystem::path> dir);

    // The record's object; empty when it does not exist or is unreadable (logged).
    static nlohmann::json read(const std::string& record);
    // Replaces the record. Throws std::runtime_error with the reason when it cannot be written.
    static void write(const std::string& record, const nlohmann::json& object);
    static std::filesystem::path pathOf(const std::string& record);

    // Called after each record that write() has replaced (never after a failed write): the
    // browser build saves the folder to the page's lasting storage then. None by default.
    static void setWriteHook(std::function<void(const std::string& record)> hook);
};

} // namespace engine
