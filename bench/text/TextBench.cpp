// Text costs that matter per frame: a chat log that gets one more line and is redrawn, and the
// layout of a Chinese paragraph.
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/net/TcpSocket.h"
#include "engine/text/TextField.h"
#include "mygame/model/chat/ChatModel.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

using namespace engine;

namespace {
std::string chatLine(int i) {
    static const char* colors[] = {"#ff0000", "#0066cc", "#339900", "#cc6600"};
    return "<font color='" + std::string(colors[i % 4]) + "'>[ <b>玩家" + std::to_string(i) +
           "</b> ]：今天的天气真不错，我们去打怪吧 round " + std::to_string(i) + "</font>";
}

const char* CHINESE_200 = "春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望明月低"
                          "头思故乡白日依山尽黄河入海流"
                          "欲穷千里目更上一层楼千山鸟飞绝万径人踪灭孤舟蓑笠翁独钓寒江雪红豆生南国春"
                          "来发几枝愿君多采撷此物最相思"
                          "松下问童子言师采药去只在此山中云深不知处空山不见人但闻人语响返景入深林复"
                          "照青苔上独坐幽篁里弹琴复长啸"
                          "深林人不知明月来相照移舟泊烟渚日暮客愁新野旷天低树江清月近人向晚意不适驱"
                          "车登古原夕阳无限好只是近黄昏"
                          "北国风光千里冰封万里雪飘望长城内外惟余莽莽";
} // namespace

// One chat push: the log keeps 10 lines, is set as HTML, scrolled to its end and drawn.
static void BM_ChatAppendAndRedraw(benchmark::State& state) {
    Loop loop(Loop::Time::Virtual);
    auto stage = make<Stage>(400, 240);
    auto log = make<TextField>();
    log->setSize(300, 160);
    log->setMultiline(true);
    log->setWordWrap(true);
    stage->addChild(log);
    std::deque<std::string> lines;
    int n = 0;
    for (; n < 10; ++n)
        lines.push_back(chatLine(n));
    stage->renderFrame();
    for (auto _ : state) {
        lines.push_back(chatLine(n++));
        lines.pop_front();
        std::string html;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i)
                html += "<br/>";
            html += lines[i];
        }
        log->setHtmlText(html);
        log->setScrollV(log->maxScrollV());
        stage->renderFrame();
    }
}
BENCHMARK(BM_ChatAppendAndRedraw)->Unit(benchmark::kMicrosecond);

// One chat push of the longest line a peer can make arrive: one read of the chat socket (64 KiB of
// Chinese text without a break), as the chat model hands it to the log (range 0: cut at its
// bound) and as it was handed before (range 1: whole). The log is drawn after each push.
static void BM_ChatAppendFloodLine(benchmark::State& state) {
    Loop loop(Loop::Time::Virtual);
    auto stage = make<Stage>(400, 240);
    auto log = make<TextField>();
    log->setSize(300, 160);
    log->setMultiline(true);
    log->setWordWrap(true);
    stage->addChild(log);
    std::string arrival = "<font color='#88cc88'>[ <b>Mei</b> ]：";
    while (arrival.size() < TcpSocket::kReadChunk - 64)
        arrival += "很长的一行没有尽头 ";
    const std::string line = state.range(0) == 0 ? mygame::ChatModel::shownLine(arrival) : arrival;
    std::deque<std::string> lines;
    int n = 0;
    for (; n < 10; ++n)
        lines.push_back(chatLine(n));
    stage->renderFrame();
    for (auto _ : state) {
        lines.push_back(n++ % 2 ? line : chatLine(n));
        lines.pop_front();
        std::string html;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i)
                html += "<br/>";
            html += lines[i];
        }
        log->setHtmlText(html);
        log->setScrollV(log->maxScrollV());
        stage->renderFrame();
    }
}
BENCHMARK(BM_ChatAppendFloodLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Drawing the same log again from its cached layout.
static void BM_ChatRedrawFromCache(benchmark::State& state) {
    auto log = make<TextField>();
    log->setSize(300, 160);
    log->setMultiline(true);
    log->setWordWrap(true);
    std::string html;
    for (int i = 0; i < 10; ++i)
        html += (i ? "<br/>" : "") + chatLine(i);
    log->setHtmlText(html);
    auto target = BitmapData::create(300, 160);
    for (auto _ : state)
        target->draw(*log);
}
BENCHMARK(BM_ChatRedrawFromCache)->Unit(benchmark::kMicrosecond);

static void BM_ChineseParagraphLayout(benchmark::State& state) {
    auto f = make<TextField>();
    f->setSize(300, 200);
    f->setMultiline(true);
    f->setWordWrap(true);
    // Two different paragraphs in turn, so that every round lays out anew.
    std::string a = CHINESE_200, b = std::string(CHINESE_200).substr(3) + "春";
    bool flip = false;
    for (auto _ : state) {
        f->setText((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(f->numLines());
    }
}
BENCHMARK(BM_ChineseParagraphLayout)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
