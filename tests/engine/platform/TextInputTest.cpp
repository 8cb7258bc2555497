// Typed text and input-method compositions reach the stage as "textInput" / "textEditing" events,
// from the headless engine and from SDL's text events alike.
#include "engine/display/InputEvents.h"
#include "engine/platform/headless/Harness.h"
#include "engine/platform/sdl/SdlPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace engine;

namespace {

// Records text events at the stage as "type:text:cursor:length".
struct TextLog {
    // Both event types share one list, which preserves their order relative to each other.
    std::vector<std::string> seen;
    // The listeners capture this log by pointer, so it must stay alive while the stage can still
    // dispatch text events.
    void listen(Stage& stage) {
        for (const char* type : {TextEvent::TEXT_INPUT, TextEvent::TEXT_EDITING})
            stage.addEventListener(type, Callback<Event&>([this](Event& e) {
                                       auto* t = e.as<TextEvent>();
                                       seen.push_back(e.type() + ":" + t->text + ":" +
                                                      std::to_string(t->cursor) + ":" +
                                                      std::to_string(t->selectionLength));
                                   }));
    }
};

} // namespace

TEST(TextInput, HeadlessTypingSendsOneEventPerCharacterAndCompositionsThenTheirCommit) {
    headless::Harness h(10, 10);
    TextLog log;
    log.listen(*h.stage());
    // Splitting is by character, not by byte: these four characters take 1, 3, 4 and 1 bytes in
    // UTF-8 and must arrive as four events.
    h.typeText("a中😀b");
    h.compose("ni", 2, 0);
    // Committing first sends an empty textEditing event, which clears the composition, and then
    // the final text as textInput.
    h.commitComposition("你");
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"textInput:a:0:0", "textInput:中:0:0", "textInput:😀:0:0",
                                        "textInput:b:0:0", "textEditing:ni:2:0", "textEditing::0:0",
                                        "textInput:你:0:0"}));
}

TEST(TextInput, SdlTextEventsReachTheStage) {
    Loop loop(Loop::Time::Virtual);
    sdl::WindowOptions o;
    o.width = 32;
    o.height = 32;
    auto platform = sdl::SdlPlatform::open(o);
    auto stage = make<Stage>(32, 32);
    platform->attach(stage, loop);
    TextLog log;
    log.listen(*stage);

    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    // The event holds its text in a fixed array, so the copy is bounded by that array's size and
    // always terminated.
    std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "zhong");
    // SDL's start and length appear as the event's cursor and selection length, hence 3:1 in the
    // log.
    edit.edit.start = 3;
    edit.edit.length = 1;
    // Handed straight to the platform, so neither the SDL queue nor a loop turn is involved.
    platform->handleEvent(edit);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "中");
    platform->handleEvent(text);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"textEditing:zhong:3:1", "textInput:中:0:0"}));
    stage.reset();
    platform->close();
}
