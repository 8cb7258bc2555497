// The chat relay's markup filter on one full read (64 KiB): the worst input, a read of nothing but
// "<" (each one a possible tag, none closed), next to tag-like text and ordinary chat lines.
#include "chat/chat_markup.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kRead = 64 * 1024;

std::string repeated(const std::string& piece) {
    std::string out;
    while (out.size() + piece.size() <= kRead)
        out += piece;
    return out;
}

void filterOneRead(benchmark::State& state, const std::string& input) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        server::ChatMarkupFilter f;
        f.feed(input, out);
        f.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
}

} // namespace

// 64 KiB of "<" with one ">" at the very end: every "<" could open a tag.
static void BM_FilterOnlyLessThan(benchmark::State& state) {
    filterOneRead(state, std::string(kRead - 1, '<') + ">");
}
BENCHMARK(BM_FilterOnlyLessThan)->Unit(benchmark::kMicrosecond);

// Starts of the game's font tag that never close, so each one is looked at as far as a tag goes.
static void BM_FilterUnclosedFontTags(benchmark::State& state) {
    filterOneRead(state, repeated("<font color='#a1b2c3' size='12' "));
}
BENCHMARK(BM_FilterUnclosedFontTags)->Unit(benchmark::kMicrosecond);

// Short foreign tags, each closed at once and refused.
static void BM_FilterForeignTags(benchmark::State& state) {
    filterOneRead(state, repeated("<a><img>"));
}
BENCHMARK(BM_FilterForeignTags)->Unit(benchmark::kMicrosecond);

// What the game sends: coloured chat lines with a bold name and Chinese text.
static void BM_FilterChatLines(benchmark::State& state) {
    filterOneRead(state,
                  repeated("<font color='#7b8cde'>[ <b>小明</b> ]：今天去打怪吧 a&lt;b</font>"));
}
BENCHMARK(BM_FilterChatLines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
