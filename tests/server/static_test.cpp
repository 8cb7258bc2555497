// The image site and the client folder: real files over real HTTP, their types, no listing, no
// way out of the folder, and the gallery index.
#include "http/page_files.h"
#include "server_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>

using namespace servertest;

// Puts allowed and forbidden files side by side, then asks for them over HTTP. Every refusal is
// expected as a plain 404, so a hidden file gets the same status as one that does not exist.
TEST(ImageSite, ServesPicturesWithTheirTypesAndNothingElse) {
    TestServer srv;
    writeFile(srv.pics() / "maps" / "forest.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg");
    // A valid picture inside the folder, so only the leading dot of its name can get it refused.
    writeFile(srv.pics() / ".secret.png", makePng(1, 1));
    writeFile(srv.pics().parent_path() / "outside.png", makePng(1, 1));
    // The link's own path lies inside the folder and ends in .png; only looking at where it leads
    // shows that it leaves. This overload throws when the link cannot be made, so the 404 below is
    // never due to a failed setup here.
    std::filesystem::create_symlink(srv.pics().parent_path() / "outside.png",
                                    srv.pics() / "players" / "link.png");
    httplib::Client http("127.0.0.1", srv.port());

    auto png = http.Get("/pics/players/hero01.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(png->body, makePng(4, 3));
    auto jpg = http.Get("/pics/maps/forest.jpg");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->get_header_value("Content-Type"), "image/jpeg");

    // Once decoded, %2e%2e is ".." and ..%2f..%2f climbs two levels, from players to the folder
    // that holds outside.png. The last two spell an existing picture with a doubled slash and a
    // backslash, and are refused as well.
    for (const char* path : {"/pics/players/", "/pics/players", "/pics/", "/pics/../outside.png",
                             "/pics/%2e%2e/outside.png", "/pics/players/..%2f..%2foutside.png",
                             "/pics/.secret.png", "/pics/players/link.png", "/pics/nothing.png",
                             "/pics/players//hero01.png", "/pics/players\\hero01.png"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("hero01"), std::string::npos) << path << " lists nothing";
    }
}

// Two names must stay out of the index: notes.txt, which is no picture, and "bad name.png", a
// valid PNG with a space in its name.
TEST(ImageSite, GalleryIndexListsPortraitsAndMonsters) {
    TestServer srv;
    writeFile(srv.pics() / "players" / "hero02.png", makePng(2, 2));
    writeFile(srv.pics() / "players" / "notes.txt", "x");
    writeFile(srv.pics() / "players" / "bad name.png", makePng(2, 2));
    httplib::Client http("127.0.0.1", srv.port());
    auto r = http.Get("/pics/index.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    json index = json::parse(r->body);
    // The comparison depends on order: hero01 must come before hero02. The outer parentheses keep
    // the preprocessor from splitting the macro's arguments at the comma between the braces.
    EXPECT_EQ(index["players"],
              (json{srv.prefix() + "players/hero01.png", srv.prefix() + "players/hero02.png"}));
    EXPECT_EQ(index["monsters"], (json{srv.prefix() + "monsters/slime.png"}));
    // This test writes no map, yet the key must hold an array. Were it missing, operator[] would
    // insert null and the check would fail.
    EXPECT_TRUE(index["maps"].is_array());
}

TEST(ClientFolder, ServedUnderClientAndTheApiOnlyByPost) {
    TestServer srv;
    httplib::Client http("127.0.0.1", srv.port());
    auto r = http.Get("/client/config.xml");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "<config/>");
    EXPECT_NE(r->get_header_value("Content-Type").find("xml"), std::string::npos);
    // The picture is served under /pics, so the 404 comes from climbing out of /client and not
    // from a missing file.
    auto escape = http.Get("/client/../pics/players/hero01.png");
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->status, 404);

    auto get = http.Get("/index.php?/user/login");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    // Even a refused method gets a JSON body; parse throws, failing the test, if the server sends
    // anything else.
    EXPECT_LE(json::parse(get->body)["s"].get<int>(), 0);
    // The query lacks the slash after the question mark. Only the body is checked here, not the
    // HTTP status.
    auto wrongForm = http.Post("/index.php?user/login", "{}", "text/xml");
    ASSERT_TRUE(wrongForm);
    EXPECT_LE(json::parse(wrongForm->body)["s"].get<int>(), 0);
}

namespace {

// The bytes of a gzip stream; none when they are not one.
std::optional<std::string> gunzip(const std::string& packed) {
    // The zeroed struct gives zlib null allocator hooks, which select its default ones; they must
    // be set before the init call.
    z_stream z{};
    // 15 is the largest window, 32 KiB, and adding 16 makes zlib accept a gzip wrapper only, so a
    // bare zlib stream fails.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int done = Z_OK;
    // Each pass yields at most one chunk: 40000 bytes come out as 16384, 16384 and 7232. Cut-off
    // input cannot loop forever, because inflate returns Z_BUF_ERROR once it can make no progress.
    while (done == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        done = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    // Bytes left after the end of the stream count as a failure too, so a body with something
    // appended is not accepted.
    if (done != Z_STREAM_END || z.avail_in != 0)
        return std::nullopt;
    return out;
}

// The repeated text makes the result shrink well under gzip. The length is head + times x (line +
// 1): "ttcf" with 200 times "glyph" gives 4 + 200 x 6 = 1204 bytes.
std::string repeated(const std::string& head, const std::string& line, int times) {
    std::string s = head;
    for (int i = 0; i < times; ++i)
        s += line + std::to_string(i % 7);
    return s;
}

} // namespace

// The page's files: their types, gzip where the browser takes it and it pays (not for pictures,
// which are compressed already, nor for a file that gzip would not make smaller), each form with
// its own tag and a 304 for the form the browser holds, always revalidated, and nothing outside
// the folder.
TEST(PageFolder, ServedUnderPlayWithTheTypesABrowserNeedsAndNothingOutside) {
    // Declared before the server, so it is destroyed after it: the folder outlives the server that
    // reads it, and the callback that refers to it.
    TempDir page;
    const std::string html = repeated("<!DOCTYPE html><title>page</title>", "<p>a line</p>", 60);
    const std::string js = repeated("var Module;", "\nfunction f() { return 1; } // ", 80);
    // The explicit length 8 is needed because the literal starts with a zero byte, where a plain C
    // string would end.
    const std::string wasm = std::string("\0asm\1\0\0\0", 8) + std::string(4000, '\0');
    const std::string png = makePng(16, 16);
    writeFile(page.path / "index.html", html);
    writeFile(page.path / "varnok.js", js);
    writeFile(page.path / "varnok.wasm", wasm);
    // Four bytes can never gain from gzip, whose header and trailer alone take 18.
    writeFile(page.path / "fonts" / "face.ttf", "font");
    writeFile(page.path / "fonts" / "faces.ttc", repeated("ttcf", "glyph", 200));
    writeFile(page.path / "logo.png", png);
    TestServer srv({}, false, [&](server::ServerConfig& c) { c.http.page = page.path; });
    httplib::Client http("127.0.0.1", srv.port());
    http.set_decompress(false); // the bytes as sent

    struct Case {
        const char* path;
        const char* type;
        std::string body;
        bool gzip; // sent gzipped to a browser that accepts it
    };
    for (const Case& c :
         {Case{"/play/", "text/html; charset=utf-8", html, true},
          Case{"/play/index.html", "text/html; charset=utf-8", html, true},
          Case{"/play/varnok.js", "text/javascript; charset=utf-8", js, true},
          Case{"/play/varnok.wasm", "application/wasm", wasm, true},
          Case{"/play/fonts/face.ttf", "font/ttf", "font", false},
          Case{"/play/fonts/faces.ttc", "font/collection", repeated("ttcf", "glyph", 200), true},
          Case{"/play/logo.png", "image/png", png, false}}) {
        auto plain = http.Get(c.path);
        ASSERT_TRUE(plain) << c.path;
        EXPECT_EQ(plain->status, 200) << c.path;
        EXPECT_EQ(plain->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(plain->body, c.body) << c.path;
        EXPECT_FALSE(plain->has_header("Content-Encoding")) << c.path;
        EXPECT_EQ(plain->get_header_value("Cache-Control"), "no-cache") << c.path;

        auto packed = http.Get(c.path, {{"Accept-Encoding", "deflate, gzip;q=0.8, br"}});
        ASSERT_TRUE(packed) << c.path;
        EXPECT_EQ(packed->status, 200) << c.path;
        EXPECT_EQ(packed->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(packed->get_header_value("Cache-Control"), "no-cache") << c.path;
        // An absent header reads as an empty string, so for the files not packed this checks that
        // neither header was sent.
        EXPECT_EQ(packed->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "") << c.path;
        EXPECT_EQ(packed->get_header_value("Vary"), c.gzip ? "Accept-Encoding" : "") << c.path;
        if (c.gzip) {
            EXPECT_LT(packed->body.size(), c.body.size()) << c.path;
            EXPECT_EQ(gunzip(packed->body), c.body) << c.path;
            // The tags must differ, or a cache holding one form could be told 304 for the other
            // and keep bytes in the wrong encoding.
            EXPECT_NE(packed->get_header_value("ETag"), plain->get_header_value("ETag")) << c.path;
        } else {
            EXPECT_EQ(packed->body, c.body) << c.path;
            EXPECT_EQ(packed->get_header_value("ETag"), plain->get_header_value("ETag")) << c.path;
        }

        // The browser names the form it holds: 304 for that form, the body for the other.
        const std::string held = packed->get_header_value("ETag");
        auto same = http.Get(c.path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", held}});
        ASSERT_TRUE(same) << c.path;
        EXPECT_EQ(same->status, 304) << c.path;
        EXPECT_TRUE(same->body.empty()) << c.path;
        EXPECT_EQ(same->get_header_value("ETag"), held) << c.path;
        // No gzip is accepted now. For a packed file the held tag names the other form, so the
        // full plain body comes back; a file with a single form still matches and gives 304.
        auto other = http.Get(c.path, {{"If-None-Match", held}});
        ASSERT_TRUE(other) << c.path;
        EXPECT_EQ(other->status, c.gzip ? 200 : 304) << c.path;
        EXPECT_EQ(other->body, c.gzip ? c.body : "") << c.path;
    }

    // A new build of a file is what the next request gets, in both forms.
    const std::string rebuilt = repeated("var Module = {};", "\nvar x = 2; // ", 90);
    // Overwrites the file while the server runs and after both its forms were served, so a stale
    // copy of either would show below.
    writeFile(page.path / "varnok.js", rebuilt);
    auto fresh = http.Get("/play/varnok.js");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->body, rebuilt);
    auto freshPacked = http.Get("/play/varnok.js", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(freshPacked);
    EXPECT_EQ(gunzip(freshPacked->body), rebuilt);

    // The client does not follow redirects by default, so the 301 itself is visible. Without the
    // final slash, a browser would resolve the page's relative links against the root instead of
    // /play/.
    auto bare = http.Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    for (const char* path : {"/play/../client/config.xml", "/play/%2e%2e/client/config.xml",
                             "/play/fonts/", "/play/nothing.js", "/play/.hidden.js"}) {
        auto r = http.Get(path, {{"Accept-Encoding", "gzip"}});
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

// Which Accept-Encoding headers take gzip.
TEST(PageFolder, GzipIsSentOnlyWhereTheBrowserAcceptsIt) {
    struct Case {
        const char* header; // null: none sent
        bool gzip;
    };
    // An entry for gzip itself outranks the star, so "gzip;q=0, *" refuses. Any weight above zero
    // accepts, even 0.001, while 0.000 is still zero. Names match whole and regardless of case:
    // "GZip" counts, "gzipped" does not.
    for (const Case& c :
         {Case{nullptr, false}, Case{"", false}, Case{"gzip", true}, Case{"GZip", true},
          Case{"x-gzip", true}, Case{"gzip, deflate, br", true}, Case{"br;q=1.0, gzip;q=0.5", true},
          Case{"gzip;q=0", false}, Case{"gzip; q=0.000", false}, Case{"gzip;q=0.001", true},
          Case{"*", true}, Case{"*;q=0", false}, Case{"gzip;q=0, *", false},
          Case{"identity", false}, Case{"deflate, br", false}, Case{"gzipped", false},
          Case{"gzip;level=1", true}}) {
        // Calls the header check directly, with no server running; a null pointer stands for a
        // request without the header.
        EXPECT_EQ(server::acceptsGzip(c.header), c.gzip) << (c.header ? c.header : "(none)");
    }
}
