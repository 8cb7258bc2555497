/*
 * Stores one fetched body per address behind a six-line text header, and checks the header and
 * body again when reading. write puts everything into a temporary file and renames it into place;
 * read rebuilds the same path from the address and deletes a file that fails a check. Both do
 * nothing while the folder is empty, so setFolder has to come first.
 */
#include "engine/loader/FetchCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path& folderSlot() {
    static fs::path f;
    return f;
}

// The first line of a kept file. Changing this text makes read discard the files written before.
constexpr const char* kMagic = "varnok-cache 1";

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned, so bytes from 0x80 up are not sign-extended before the XOR; the multiplication
    // wraps at 64 bits by design.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex64(std::uint64_t v) {
    // Sixteen digits and the closing zero; the padding keeps names and checksums at a fixed width.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A header value may not hold a line break (it would end the header early).
bool oneLine(const std::string& s) {
    return s.find('\n') == std::string::npos && s.find('\r') == std::string::npos;
}

} // namespace

void FetchCache::setFolder(const fs::path& folder) {
    folderSlot() = folder;
}

const fs::path& FetchCache::folder() {
    return folderSlot();
}

fs::path FetchCache::defaultFolder() {
    // A relative XDG_CACHE_HOME is ignored and HOME is tried instead.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
        return fs::path(x) / "varnok";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "varnok";
    return {};
}

std::string FetchCache::checksum(const std::string& bytes) {
    return hex64(fnv1a(bytes));
}

// Two addresses with the same hash would share this file; the url line in the header tells them
// apart.
fs::path FetchCache::pathFor(const std::string& url) {
    return folder() / (hex64(fnv1a(url)) + ".cache");
}

std::optional<CachedFile> FetchCache::read(const std::string& url) {
    if (!enabled())
        return std::nullopt;
    const fs::path path = pathFor(url);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Closes and deletes the file, ignoring a failed delete, so the caller simply sees nothing
    // kept.
    auto damaged = [&]() -> std::optional<CachedFile> {
        in.close();
        std::error_code ec;
        fs::remove(path, ec);
        return std::nullopt;
    };
    std::string magic, urlLine, etagLine, dateLine, sizeLine, sumLine;
    if (!std::getline(in, magic) || magic != kMagic || !std::getline(in, urlLine) ||
        !std::getline(in, etagLine) || !std::getline(in, dateLine) || !std::getline(in, sizeLine) ||
        !std::getline(in, sumLine))
        return damaged();
    // The name and one space must lead the line: "etag " yields an empty value, which is valid,
    // while a line without the prefix yields none.
    auto field = [](const std::string& line, const char* name) -> std::optional<std::string> {
        const std::string key = std::string(name) + " ";
        if (line.compare(0, key.size(), key) != 0)
            return std::nullopt;
        return line.substr(key.size());
    };
    auto u = field(urlLine, "url"), e = field(etagLine, "etag"), d = field(dateLine, "date"),
         n = field(sizeLine, "size"), c = field(sumLine, "sum");
    if (!u || !e || !d || !n || !c || *u != url)
        return damaged();
    char* end = nullptr;
    const unsigned long long size = std::strtoull(n->c_str(), &end, 10);
    // An empty number needs its own test because strtoull then stops on the closing zero, as it
    // does after a good one. "12x" stops at the x. The limit of 2 GiB is checked before the body
    // is allocated.
    if (n->empty() || *end || size > (1ull << 31))
        return damaged();
    std::string body(static_cast<std::size_t>(size), '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    // Catches a body that is too short, one with bytes left over, and one with changed content.
    if (static_cast<unsigned long long>(in.gcount()) != size || in.peek() != EOF ||
        checksum(body) != *c)
        return damaged();
    return CachedFile{std::move(body), *e, *d};
}

bool FetchCache::write(const std::string& url, const CachedFile& file) {
    // Without an ETag or date there is nothing to ask the server with later, so such a file is not
    // kept.
    if (!enabled() || (file.etag.empty() && file.lastModified.empty()) || !oneLine(url) ||
        !oneLine(file.etag) || !oneLine(file.lastModified))
        return false;
    std::error_code ec;
    fs::create_directories(folder(), ec);
    if (ec)
        return false;
    const fs::path path = pathFor(url);
    // The temporary file sits in the same folder, so the rename stays within one directory, and
    // the process id keeps two running programs from writing the same one.
    fs::path temp = path;
    temp += ".";
    temp += std::to_string(::getpid());
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        std::ostringstream head;
        head << kMagic << "\nurl " << url << "\netag " << file.etag << "\ndate "
             << file.lastModified << "\nsize " << file.body.size() << "\nsum "
             << checksum(file.body) << "\n";
        out << head.str();
        out.write(file.body.data(), static_cast<std::streamsize>(file.body.size()));
        // Flushing brings out a full disk here, while the old file is still in place.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // The stream is closed by now. The rename replaces an older file in one step, so a reader
    // finds the old or the new one, not a mixture.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace engine
