// The image site and the client folder: real files over real HTTP, their types, no listing, no
// way out of the folder, and the gallery index.
#include "server_fixture.h"

#include <gtest/gtest.h>

using namespace servertest;

TEST(ImageSite, ServesPicturesWithTheirTypesAndNothingElse) {
    TestServer srv;
    writeFile(srv.pics() / "maps" / "forest.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg");
    writeFile(srv.pics() / ".secret.png", makePng(1, 1));
    writeFile(srv.pics().parent_path() / "outside.png", makePng(1, 1));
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
    EXPECT_EQ(index["players"],
              (json{srv.prefix() + "players/hero01.png", srv.prefix() + "players/hero02.png"}));
    EXPECT_EQ(index["monsters"], (json{srv.prefix() + "monsters/slime.png"}));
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
    auto escape = http.Get("/client/../pics/players/hero01.png");
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->status, 404);

    auto get = http.Get("/index.php?/user/login");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    EXPECT_LE(json::parse(get->body)["s"].get<int>(), 0);
    auto wrongForm = http.Post("/index.php?user/login", "{}", "text/xml");
    ASSERT_TRUE(wrongForm);
    EXPECT_LE(json::parse(wrongForm->body)["s"].get<int>(), 0);
}

TEST(PageFolder, ServedUnderPlayWithTheTypesABrowserNeedsAndNothingOutside) {
    TempDir page;
    writeFile(page.path / "index.html", "<!DOCTYPE html><title>page</title>");
    writeFile(page.path / "varnok.js", "var Module;");
    writeFile(page.path / "varnok.wasm", std::string("\0asm\1\0\0\0", 8));
    writeFile(page.path / "fonts" / "face.ttf", "font");
    writeFile(page.path / "fonts" / "faces.ttc", "fonts");
    TestServer srv({}, false, [&](server::ServerConfig& c) { c.http.page = page.path; });
    httplib::Client http("127.0.0.1", srv.port());

    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    for (const Case& c :
         {Case{"/play/", "text/html; charset=utf-8", "<!DOCTYPE html><title>page</title>"},
          Case{"/play/index.html", "text/html; charset=utf-8",
               "<!DOCTYPE html><title>page</title>"},
          Case{"/play/varnok.js", "text/javascript; charset=utf-8", "var Module;"},
          Case{"/play/varnok.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
          Case{"/play/fonts/face.ttf", "font/ttf", "font"},
          Case{"/play/fonts/faces.ttc", "font/collection", "fonts"}}) {
        auto r = http.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(r->body, c.body) << c.path;
    }
    auto bare = http.Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    for (const char* path : {"/play/../client/config.xml", "/play/%2e%2e/client/config.xml",
                             "/play/fonts/", "/play/nothing.js"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}
