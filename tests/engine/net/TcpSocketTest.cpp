/*
 * Drives a TCP client socket against a relay in the same process, with the loop pumped by hand
 * until a condition holds. The fixture turns the socket's notifications into two lists: lifecycle
 * events by name, and received text with one entry per data event. Tests start an action, wait on
 * a list, then check contents and order.
 */
#include "engine/net/TcpSocket.h"
#include "engine/core/Loop.h"
#include "tests/support/TcpTestRelay.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::TcpTestRelay;

namespace {
struct Peer : ::testing::Test {
    // Declared before the socket, which is created from it, so the fixture releases its socket
    // before the loop is destroyed.
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<TcpSocket> socket = TcpSocket::create(loop);
    std::vector<std::string> events;
    std::vector<std::string> reads;
    void SetUp() override {
        socket->addEventListener(Event::CONNECT,
                                 Callback<Event&>([this](Event&) { events.push_back("connect"); }));
        socket->addEventListener(Event::CLOSE,
                                 Callback<Event&>([this](Event&) { events.push_back("close"); }));
        socket->addEventListener(Event::IO_ERROR, Callback<Event&>([this](Event& e) {
                                     events.push_back("ioError:" + e.as<IOErrorEvent>()->text);
                                 }));
        socket->addEventListener(TcpSocket::SOCKET_DATA, Callback<Event&>([this](Event&) {
                                     reads.push_back(socket->readUTFBytes());
                                 }));
    }
};
} // namespace

TEST_F(Peer, ConnectsWritesReadsAndHearsTheOtherSideClose) {
    TcpTestRelay relay;
    socket->connect("localhost", relay.port());
    EXPECT_TRUE(events.empty()); // on a later turn
    // Asserted rather than expected, since front() on an empty vector would be undefined.
    ASSERT_TRUE(loop.waitUntil([&] { return !events.empty(); }));
    ASSERT_EQ(events.front(), "connect");
    socket->writeUTFBytes("你好－1");
    socket->flush();
    ASSERT_TRUE(loop.waitUntil([&] { return !reads.empty(); }));
    EXPECT_EQ(relay.received(), "你好－1");
    EXPECT_EQ(reads.front(), "你好－1");
    relay.closeAll();
    ASSERT_TRUE(loop.waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events.back(), "close");
    EXPECT_THROW(socket->writeUTFBytes("late"), std::runtime_error);
}

TEST_F(Peer, ACharacterSplitBetweenTwoArrivalsIsKeptWhole) {
    TcpTestRelay relay(false);
    socket->connect("127.0.0.1", relay.port());
    // Both ends are waited for, because the next bytes are sent from the relay's side and need its
    // half of the connection too.
    ASSERT_TRUE(loop.waitUntil([&] { return relay.open() == 1 && socket->connected(); }));
    std::string text = "中文";          // two three-byte characters
    relay.sendToAll(text.substr(0, 4)); // the second character cut after its first byte
    // Waiting for the first read keeps the two sends from merging into one arrival, which would
    // not exercise the held-back byte.
    ASSERT_TRUE(loop.waitUntil([&] { return reads.size() == 1; }));
    relay.sendToAll(text.substr(4));
    ASSERT_TRUE(loop.waitUntil([&] { return reads.size() == 2; }));
    EXPECT_EQ(reads, (std::vector<std::string>{"中", "文"}));
}

TEST_F(Peer, AFloodIsReadInBoundedSlices) {
    TcpTestRelay relay(false);
    socket->connect("127.0.0.1", relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return relay.open() == 1 && socket->connected(); }));
    // Ten bytes over three chunks, so at least four reads are needed.
    std::string flood(3 * TcpSocket::kReadChunk + 10, 'a');
    relay.sendToAll(flood);
    std::size_t total = 0;
    ASSERT_TRUE(loop.waitUntil([&] {
        // The condition runs many times, so the sum starts afresh on each call.
        total = 0;
        for (auto& r : reads)
            total += r.size();
        return total == flood.size();
    }));
    for (auto& r : reads)
        EXPECT_LE(r.size(), TcpSocket::kReadChunk);
}

TEST_F(Peer, ARefusedConnectionIsAnIoErrorInPlainWords) {
    int port;
    {
        // The relay lives only in this block, which leaves a port number with no relay behind it.
        TcpTestRelay gone;
        port = gone.port();
    }
    socket->connect("127.0.0.1", port);
    ASSERT_TRUE(loop.waitUntil([&] { return !events.empty(); }));
    // rfind with position 0 is a prefix test, so further text may follow the port.
    EXPECT_EQ(
        events.front().rfind("ioError:connection refused: 127.0.0.1:" + std::to_string(port), 0),
        0u)
        << events.front();
    EXPECT_FALSE(socket->connected());
}
