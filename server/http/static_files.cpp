/*
 * Maps file extensions to content types, reads files into memory and lists a folder's pictures as
 * JSON. The helpers keep no state between calls beyond one constant table. Both the table lookup
 * and the picture test go through the same lower-cased extension, so "A.PNG" and "a.png" are
 * treated alike.
 */
#include "http/static_files.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace server {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    // std::tolower is undefined for negative values, so the lambda takes each byte as unsigned
    // char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isPicture(const fs::path& p) {
    std::string ext = lowerExtension(p);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

} // namespace

std::string contentTypeFor(const fs::path& file) {
    // Built once, on the first call, and only read afterwards, so threads can share it without a
    // lock.
    static const std::map<std::string, std::string> types = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".json", "application/json; charset=utf-8"},
        {".xml", "text/xml; charset=utf-8"},
        {".csv", "text/csv; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".ttf", "font/ttf"},
        {".ttc", "font/collection"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
    };
    auto it = types.find(lowerExtension(file));
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<std::string> readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so the result is an empty string and not
    // nullopt.
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

nlohmann::json galleryIndex(const fs::path& picsRoot, const std::string& prefix) {
    nlohmann::json out = nlohmann::json::object();
    for (const char* folder : {"players", "monsters", "maps"}) {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error_code overloads a missing or unreadable folder ends the loop instead of
        // throwing; its list then stays empty.
        for (fs::directory_iterator it(picsRoot / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& p = it->path();
            std::string name = p.filename().string();
            if (name.empty() || name.front() == '.' || !isPicture(p))
                continue;
            // Only names that a registration would accept as a portrait URL.
            if (!std::all_of(name.begin(), name.end(), [](unsigned char c) {
                    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
                }))
                continue;
            // The check follows symbolic links: a link to a regular file is listed, a directory
            // named "x.png" is not.
            if (!it->is_regular_file(ec))
                continue;
            names.push_back(name);
        }
        // Directory order is unspecified; sorting by bytes makes the output repeatable, with
        // "B.png" before "a.png".
        std::sort(names.begin(), names.end());
        nlohmann::json list = nlohmann::json::array();
        // The prefix is joined as it is, so it must bring its own final slash: "/pics/" gives
        // "/pics/maps/a.png".
        for (const std::string& n : names)
            list.push_back(prefix + folder + "/" + n);
        out[folder] = list;
    }
    return out;
}

} // namespace server
