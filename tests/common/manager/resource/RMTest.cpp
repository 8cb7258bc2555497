/*
 * Checks how the resource managers store records by id, how pictures reach the shared bitmap
 * cache, and in what order a sound is looked up. RM::add picks the manager by the record's type,
 * and the typed accessors such as RM::BYTE() reach the same managers. A missing id is answered
 * differently by kind: null for bytes and pictures, an empty document for XML, an exception for
 * sounds. The managers are shared between tests, so a record stays until it is removed or
 * replaced.
 */
#include "common/manager/resource/RM.h"
#include "common/center/LoaderCenter.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/loader/Fetcher.h"
#include "mkit/display/BitFactory.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace common;

namespace {
std::shared_ptr<ResourceVo> res(std::string id, std::string src, std::string type) {
    auto r = std::make_shared<ResourceVo>();
    r->id = std::move(id);
    r->src = std::move(src);
    r->type = std::move(type);
    return r;
}
} // namespace

TEST(Managers, PushReplaceRemoveAndMissingIds) {
    fixtures::TraceCapture log;
    auto m = RM::BYTE();
    auto a = res("x", "1", "byte");
    a->setData(std::string("first"));
    auto b = res("x", "2", "byte");
    b->setData(std::string("second"));
    RM::getInstance()->add(a);
    RM::getInstance()->add(b);
    EXPECT_EQ(*m->getBytes("x"), "second");
    EXPECT_EQ(m->remove("x"), b);
    // Removing a record unloads its data. The earlier record a was merely displaced by b under the
    // same id, so it keeps its own.
    EXPECT_FALSE(b->loaded());
    EXPECT_TRUE(a->loaded());
    EXPECT_EQ(m->remove("x"), nullptr);
    EXPECT_EQ(m->getBytes("nope"), nullptr);
    EXPECT_TRUE(log.contains("没有id为nope的资源"));
    // A missing XML still gives a document that can be read, just without nodes.
    EXPECT_EQ(RM::XML()->getXML("nope")->first_child(), pugi::xml_node());
    EXPECT_EQ(RM::getInstance()->getMng("jpg"), RM::getInstance()->getMng("png"));
}

TEST(Managers, PicturesGoToTheBitmapCacheAndAWrongTypeIsAnError) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    engine::Fetcher::setBase(fixtures::dir().string());
    bool done = false;
    auto l =
        LoaderCenter::getInstance()->load({res("dot", "dot.png", "png")}, [&] { done = true; });
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    auto px = mkit::BitFactory::createBitmapData("dot");
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width(), 4);
    // Pixels are ARGB with alpha in the top byte: this one is opaque red, and the next one checked
    // has alpha 0.
    EXPECT_EQ(px->getPixel32(0, 0), 0xffff0000u);
    EXPECT_EQ(px->getPixel32(3, 0) >> 24, 0u);
    // Each getPIC is a new bitmap over the cached pixels, not a copy of them.
    auto a = RM::PIC()->getPIC("dot"), b = RM::PIC()->getPIC("dot");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->bitmapData(), px);
    EXPECT_EQ(b->bitmapData(), px);
    {
        fixtures::TraceCapture log;
        EXPECT_EQ(RM::PIC()->getPIC("nope"), nullptr);
        EXPECT_TRUE(log.contains("没有id为nope的资源"));
    }
    RM::PIC()->remove("dot");
    EXPECT_EQ(RM::PIC()->getPIC("dot"), nullptr);
    // Removing the picture must clear the bitmap cache as well, or the pixels would still be found
    // by id.
    EXPECT_FALSE(mkit::BitFactory::hasBitmapData("dot"));
    auto wrong = res("w", "config.xml", "jpg");
    // The data is text although the type says jpg, and the mismatch surfaces when the record is
    // added.
    wrong->setData(std::string("<config/>"));
    try {
        RM::getInstance()->add(wrong);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "config.xml中[config.xml]文件的文件类型是[jpg],是否出错？");
    }
}

TEST(SndManager, LookupOrder) {
    fixtures::TraceCapture log;
    auto snd = RM::SND();
    auto stored = res("sound_hit", "x", "mp3");
    auto bytes = std::make_shared<engine::SoundBytes>();
    bytes->bytes = "abc";
    stored->setData(bytes);
    snd->push(stored);
    EXPECT_EQ(snd->getSound("sound_hit"), bytes);
    // Not a stored id but a path with a sound extension, so the result is an object to stream
    // from. It is not filed: hasResource stays false afterwards.
    auto streaming = snd->getSound("sound/x.mp3");
    EXPECT_EQ(streaming->streamFrom, "sound/x.mp3");
    EXPECT_FALSE(snd->hasResource("sound/x.mp3"));
    EXPECT_EQ(snd->getSound("http://h/a")->streamFrom, "http://h/a");
    // An extension with no name before it is not accepted as a path.
    EXPECT_THROW(snd->getSound(".mp3"), std::runtime_error);
    try {
        snd->getSound("nothing");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "nothing的声音文件哪里都没有啊亲!");
    }
}
