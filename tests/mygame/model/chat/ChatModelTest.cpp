#include "mygame/model/chat/ChatModel.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/vc/controlpanel/event/ControllPanelEvent.h"
#include "tests/support/TcpTestRelay.h"

#include <gtest/gtest.h>

using namespace engine;
using mygame::ChatModel;

namespace {
struct Chat : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<EventDispatcher> bus = std::make_shared<EventDispatcher>();
    ChatModel chat;
    std::vector<std::string> lines;
    int connected = 0;
    void SetUp() override {
        chat.setEventDispatcher(bus);
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG,
                              Callback<Event&>([this](Event& e) {
                                  lines.push_back(e.as<mygame::ControllPanelEvent>()->msg());
                              }));
        bus->addEventListener(mygame::ChatDataEvent::CONNECT_SUCCESS,
                              Callback<Event&>([this](Event&) { ++connected; }));
    }
    void connectTo(int port) {
        chat.setServer("127.0.0.1", port);
        chat.startConnecting();
    }
};
} // namespace

TEST_F(Chat, MessagesGoOutAsTheyAreWithFullWidthHyphensAndComeBackThroughTheRelay) {
    testsupport::TcpTestRelay relay;
    connectTo(relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"成功连接到了聊天服务器。"}));
    std::string msg = "<font color='#00ff00'>[ <b>小明</b> ]：2024-01-02 你好</font>";
    chat.sendToServer(msg);
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }));
    std::string wire = "<font color='#00ff00'>[ <b>小明</b> ]：2024\xEF\xBC\x8D"
                       "01\xEF\xBC\x8D"
                       "02 你好</font>";
    EXPECT_EQ(relay.received(), wire); // UTF-8, nothing appended
    EXPECT_EQ(lines[1], wire);         // shown when the relay sends it back
    chat.send("登陆游戏！");           // local only
    EXPECT_EQ(lines.back(), "登陆游戏！");
    relay.closeAll();
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines.back(), "<font color='#ff0000'>聊天连接被关闭!。</font>");
    EXPECT_EQ(relay.received(), wire);
}

TEST_F(Chat, ARefusedConnectionIsARedLineAndSendingIsDroppedWithATrace) {
    int port;
    {
        testsupport::TcpTestRelay gone;
        port = gone.port();
    }
    connectTo(port);
    ASSERT_TRUE(loop.waitUntil([&] { return !lines.empty(); }));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"<font color='#ff0000'>聊天服务器连接失败。</font>"}));
    EXPECT_EQ(connected, 0);
    LogCapture log;
    chat.sendToServer("hello");
    EXPECT_TRUE(log.contains("[ChatModel]the socket is not connected"));
}

TEST_F(Chat, EachArrivalIsOneLine) {
    testsupport::TcpTestRelay relay(false);
    connectTo(relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1 && relay.open() == 1; }));
    relay.sendToAll("<b>one</b><b>two</b>"); // two messages in one arrival
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines[1], "<b>one</b><b>two</b>");
}
