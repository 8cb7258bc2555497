#include "http/page_files.h"

#include "http/conditional.h"
#include "http/static_files.h"
#include "util/resolve_under.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace server {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The weight of one entry of an Accept-Encoding list ("gzip;q=0.5"): 1 without a q; 0 for a q
// of zero ("q=0", "q=0.0", "q=0.000").
bool weightAboveZero(std::string_view params) {
    while (!params.empty()) {
        const auto semi = params.find(';');
        std::string_view p = trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
        if (p.empty() || (p[0] != 'q' && p[0] != 'Q'))
            continue;
        const std::string_view eq = trim(p.substr(1));
        if (eq.empty() || eq.front() != '=')
            continue;
        const std::string_view v = trim(eq.substr(1));
        if (v.empty() || v[0] != '0')
            return true;
        for (char c : v.substr(1))
            if (c != '.' && c != '0')
                return true;
        return false;
    }
    return true;
}

} // namespace

bool acceptsGzip(const char* acceptEncoding) {
    if (!acceptEncoding)
        return false;
    std::string_view list = acceptEncoding;
    bool star = false;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        const auto semi = item.find(';');
        const std::string coding = lower(trim(item.substr(0, semi)));
        const std::string_view params =
            semi == std::string_view::npos ? std::string_view{} : item.substr(semi + 1);
        if (coding == "gzip" || coding == "x-gzip")
            return weightAboveZero(params); // named: its own weight decides
        if (coding == "*")
            star = weightAboveZero(params);
    }
    return star;
}

bool compressibleType(std::string_view contentType) {
    const std::string t = lower(contentType);
    for (const char* packed : {"image/png", "image/jpeg", "image/gif", "image/webp", "audio/",
                               "video/", "font/woff", "application/zip", "application/gzip"})
        if (t.rfind(packed, 0) == 0)
            return false;
    return true;
}

std::string gzipBytes(std::string_view bytes) {
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer; its time and name stay empty. zlib's
    // default level: the best one makes the .wasm 0.5 % smaller in twice the time (0.4 s), which
    // the first browser after a start waits for.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot start the compressor");
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END)
        throw std::runtime_error("gzip: the compressor did not finish");
    return out;
}

std::shared_ptr<const PageFiles::File> PageFiles::get(const std::string& relative) {
    auto path = resolveUnder(root_, relative);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0)
        return nullptr;
    const std::int64_t mtimeNs =
        std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    const std::string key = path->string();
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(key);
        if (it != files_.end() && it->second.size == std::uintmax_t(st.st_size) &&
            it->second.mtimeNs == mtimeNs)
            return it->second.file;
    }
    // Read and compressed outside the lock: the other files are served meanwhile. Two first
    // requests of one file may both do it; the later one's copy is kept.
    auto body = readWholeFile(*path);
    if (!body)
        return nullptr;
    auto file = std::make_shared<File>();
    file->type = contentTypeFor(*path);
    file->modified = st.st_mtime;
    file->tag = contentTag(*body);
    if (compressibleType(file->type) && !body->empty()) {
        std::string packed = gzipBytes(*body);
        if (packed.size() < body->size()) {
            file->gzipTag = contentTag(packed);
            file->gzip = std::move(packed);
        }
    }
    file->body = std::move(*body);
    std::lock_guard lock(mutex_);
    Held& held = files_[key];
    held.size = std::uintmax_t(st.st_size);
    held.mtimeNs = mtimeNs;
    held.file = std::move(file);
    return held.file;
}

} // namespace server
