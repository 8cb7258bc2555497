#include "engine/loader/FetchCache.h"

#include "engine/loader/Fetcher.h"
#include "engine/loader/LocalFile.h"

#include <algorithm>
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

// A value kept in the header and sent back to the server (the address, the ETag, the date): no
// control character, which could end the header line early or split the request's header.
bool headerValue(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A size as written: decimal digits only, within 64 bits.
std::optional<std::uint64_t> decimal(const std::string& s) {
    if (s.empty() || s.size() > 19 ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(s);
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
    auto damaged = [&]() -> std::optional<CachedFile> {
        std::error_code ec;
        fs::remove(path, ec);
        return std::nullopt;
    };
    detail::LocalFile file(path.string());
    if (!file.isOpen()) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(path, ec)) ? damaged() : std::nullopt;
    }
    // The header first, bounded: nothing is taken on its word before it is held against the
    // file (its size and the bound of the file's kind), so a damaged header costs no memory.
    const FetchLimits& limits = Fetcher::limits();
    std::string head;
    if (!file.read(head, std::min<std::uint64_t>(file.size(), limits.cacheHeaderBytes)))
        return damaged();
    std::string lines[6];
    std::size_t at = 0;
    for (auto& line : lines) {
        const auto nl = head.find('\n', at);
        if (nl == std::string::npos)
            return damaged();
        line = head.substr(at, nl - at);
        at = nl + 1;
    }
    auto field = [](const std::string& line, const char* name) -> std::optional<std::string> {
        const std::string key = std::string(name) + " ";
        if (line.compare(0, key.size(), key) != 0)
            return std::nullopt;
        return line.substr(key.size());
    };
    auto u = field(lines[1], "url"), e = field(lines[2], "etag"), d = field(lines[3], "date"),
         n = field(lines[4], "size"), c = field(lines[5], "sum");
    // A kept tag goes back to the server as a header: it is held to the same rule as on writing.
    if (lines[0] != kMagic || !u || !e || !d || !n || !c || *u != url || !headerValue(*e) ||
        !headerValue(*d))
        return damaged();
    const auto size = decimal(*n);
    const std::uint64_t headerSize = at;
    if (!size || *size > limits.maxBytes(fetchKindOf(url)) || file.size() - headerSize != *size)
        return damaged();
    std::string body;
    body.reserve(static_cast<std::size_t>(*size) + 1);
    body.append(head, at, std::string::npos);
    std::string().swap(head);
    // One byte more than named: a file that grew since it was opened is no good either.
    if (!file.read(body, *size - body.size() + 1))
        return damaged();
    if (body.size() != *size || checksum(body) != *c)
        return damaged();
    return CachedFile{std::move(body), *e, *d};
}

bool FetchCache::write(const std::string& url, const CachedFile& file) {
    if (!enabled() || (file.etag.empty() && file.lastModified.empty()) || !headerValue(url) ||
        !headerValue(file.etag) || !headerValue(file.lastModified) ||
        file.body.size() > Fetcher::limits().maxBytes(fetchKindOf(url)))
        return false;
    std::ostringstream os;
    os << kMagic << "\nurl " << url << "\netag " << file.etag << "\ndate " << file.lastModified
       << "\nsize " << file.body.size() << "\nsum " << checksum(file.body) << "\n";
    const std::string head = os.str();
    if (head.size() > Fetcher::limits().cacheHeaderBytes)
        return false; // read() would not take it
    std::error_code ec;
    fs::create_directories(folder(), ec);
    if (ec)
        return false;
    const fs::path path = pathFor(url);
    fs::path temp = path;
    temp += ".";
    temp += std::to_string(::getpid());
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << head;
        out.write(file.body.data(), static_cast<std::streamsize>(file.body.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace engine
