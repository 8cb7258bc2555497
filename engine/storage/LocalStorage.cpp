/*
 * Keeps each record as one JSON file in a folder looked up anew on every call, so a changed
 * override or environment takes effect at once. Reading and writing both go through pathOf(),
 * which checks the name before any file is touched. A write passes through a temporary file, a
 * rename and then the hook, while a failed read gives an empty object instead of an exception.
 */
#include "engine/storage/LocalStorage.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace engine {
namespace {
// A function-local static exists from its first use, so other static initialisers may set it.
// While it is empty, the environment decides the folder.
std::optional<std::filesystem::path>& overrideDir() {
    static std::optional<std::filesystem::path> d;
    return d;
}

std::function<void(const std::string&)>& writeHook() {
    static std::function<void(const std::string&)> h;
    return h;
}

// Record names become file names: only a safe set of characters, never a path.
void checkName(const std::string& record) {
    // With 100 characters, ".json" and the temporary suffix, the file name stays well below the
    // usual limit of 255 bytes.
    if (record.empty() || record.size() > 100)
        throw std::invalid_argument("local storage record name must have 1 to 100 characters");
    for (char c : record) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok || record == "." || record == "..")
            throw std::invalid_argument("local storage record name '" + record +
                                        "' may only hold letters, digits, '_', '-' and '.'");
    }
}
} // namespace

std::filesystem::path LocalStorage::directory() {
    if (overrideDir())
        return *overrideDir();
    // A relative XDG_DATA_HOME such as "data" is passed over, so the folder doesn't depend on the
    // working directory unless HOME is missing too.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
        return std::filesystem::path(x) / "varnok";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "varnok";
}

void LocalStorage::setDirectory(std::optional<std::filesystem::path> dir) {
    overrideDir() = std::move(dir);
}

std::filesystem::path LocalStorage::pathOf(const std::string& record) {
    checkName(record);
    return directory() / (record + ".json");
}

nlohmann::json LocalStorage::read(const std::string& record) {
    auto path = pathOf(record);
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened is the normal state before the first write, so nothing is
    // logged.
    if (!in)
        return nlohmann::json::object();
    std::stringstream ss;
    ss << in.rdbuf();
    // The false turns parse exceptions off: bad text comes back as a discarded value, tested next.
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        logWarning("local storage record '" + record + "' at " + path.string() +
                   " is not a JSON object; it reads as empty");
        return nlohmann::json::object();
    }
    return parsed;
}

void LocalStorage::write(const std::string& record, const nlohmann::json& object) {
    auto path = pathOf(record);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot create " + path.parent_path().string() + ": " +
                                 ec.message());
    auto tmp = path;
    // The process id keeps two processes from sharing a temporary file, and staying in the
    // record's folder lets the rename work within one file system.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << object.dump();
        // Flushing before the test brings out errors still held in the buffer, such as a full
        // disk. The block's end then closes the file before the rename.
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("cannot write " + tmp.string());
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot replace " + path.string() + ": " + ec.message());
    }
    if (writeHook())
        writeHook()(record);
}

void LocalStorage::setWriteHook(std::function<void(const std::string& record)> hook) {
    writeHook() = std::move(hook);
}

} // namespace engine
