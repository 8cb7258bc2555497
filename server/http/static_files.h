#pragma once
// Files of a folder served read-only: no listing, nothing outside the folder (each name found by
// util/resolve_under.h), known types only named by extension.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace server {

// Content type by extension; application/octet-stream for the unknown.
std::string contentTypeFor(const std::filesystem::path& file);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// The picture gallery of an image folder: {"players": [url...], "monsters": [...], "maps": [...]},
// each list the sorted picture files of that sub-folder as URLs under `prefix`.
nlohmann::json galleryIndex(const std::filesystem::path& picsRoot, const std::string& prefix);

} // namespace server
