#pragma once
// The limits of the fetcher, all in one place: time limits of HTTP transfers and the largest file
// of each kind it hands to the game.
//
// The kind of a file is told by the name it is fetched under (Fetcher::kindOf): ".png" is a
// picture, ".mp3" a sound, ".skin" a skin library, and so on; a name that tells nothing (a
// picture address without an extension, "AppShell.bin") is of kind Other. A file past its kind's
// bound fails like any file that cannot be fetched ("reply larger than <n> bytes for <url>",
// "file larger than <n> bytes: <path>"); the transfer is dropped as soon as it passes the bound,
// so nothing of it is kept. The bounds are far past any real game file (the shipped ones: pictures
// up to 250 KB, sounds up to 770 KB, the skin 230 KB, tables and lists a few KB).
#include <cstdint>
#include <string>

namespace engine {

enum class FetchKind { Picture, Sound, Csv, Xml, Skin, Other };

struct FetchLimits {
    // A server that does not take the connection within this fails the file.
    long connectTimeoutMs = 15000;
    // A file whose data stops arriving (a server that accepts the request and never answers)
    // fails after this many seconds at less than one byte per second, so the loader above it can
    // retry or report it instead of waiting for good; 0: no limit.
    long stallSeconds = 30;

    // The largest file of each kind, in bytes.
    std::uint64_t pictureBytes = 32ull << 20;
    std::uint64_t soundBytes = 32ull << 20;
    std::uint64_t csvBytes = 4ull << 20;
    std::uint64_t xmlBytes = 4ull << 20;
    std::uint64_t skinBytes = 32ull << 20;
    std::uint64_t otherBytes = 32ull << 20;

    // The most the header of a kept file (magic, address, ETag, Last-Modified, size, checksum)
    // may take; a reply whose address and tags would not fit is not kept.
    std::uint64_t cacheHeaderBytes = 64ull << 10;

    std::uint64_t maxBytes(FetchKind kind) const;
};

// The kind a source's name tells: its extension (any letter case), query and fragment aside.
FetchKind fetchKindOf(const std::string& src);

} // namespace engine
