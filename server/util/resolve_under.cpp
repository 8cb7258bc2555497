/*
 * Checks a relative name twice: first as text, segment by segment, then as the real path after
 * links are followed.
 */
#include "util/resolve_under.h"

namespace server {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, not characters: /srv/img2/a is not within /srv/img, though the
// text begins alike.
bool within(const fs::path& root, const fs::path& file) {
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f)
            return false;
    }
    return true;
}

} // namespace

std::optional<fs::path> resolveUnder(const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos ||
        relative.find('\\') != std::string::npos || relative.front() == '/')
        return std::nullopt;
    size_t start = 0;
    // The <= lets a trailing slash show up as an empty segment: for "a/", start reaches 2, the
    // size, and the empty rest is refused.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string seg = relative.substr(start, end - start);
        if (seg.empty() || seg.front() == '.')
            return std::nullopt;
        start = end + 1;
    }
    std::error_code ec;
    fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    fs::path file = fs::canonical(canonicalRoot / relative, ec);
    if (ec || !within(canonicalRoot, file) || !fs::is_regular_file(file, ec))
        return std::nullopt;
    return file;
}

} // namespace server
