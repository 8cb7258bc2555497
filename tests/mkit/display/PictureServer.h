#pragma once
// The loopback picture site of the network image tests: PNG pictures of given sizes and colours,
// a text file that is no picture, and 404 for everything else.
#include "engine/display/BitmapData.h"
#include "tests/support/HttpTestServer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pictures {

// The PNG file of a w x h picture of one colour (0xAARRGGBB).
inline std::string png(int w, int h, std::uint32_t argb) {
    auto path = std::filesystem::temp_directory_path() /
                ("varnok-pic-" + std::to_string(::getpid()) + ".png");
    engine::BitmapData pixels(w, h, true, argb);
    pixels.savePng(path.string());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    std::filesystem::remove(path);
    return os.str();
}

struct Site {
    testsupport::HttpTestServer server;
    Site() {
        add("/pics/200x200.png", 200, 200, 0xff3366cc);
        add("/pics/400x200.png", 400, 200, 0xff33aa33);
        server.route("GET", "/pics/text.png",
                     testsupport::HttpTestResponse::text("this is no picture"));
    }
    void add(const std::string& path, int w, int h, std::uint32_t argb) {
        auto res = testsupport::HttpTestResponse::text(png(w, h, argb), 200, "image/png");
        server.route("GET", path, res);
    }
    // A URL of a routed picture; `tag` makes it unique (the pixel cache lives for the process).
    std::string url(const std::string& path, const std::string& tag = "") const {
        return server.url(path + (tag.empty() ? "" : "?" + tag));
    }
};

} // namespace pictures
