#pragma once
// One HTTP POST request with its own time-out, used once.
//
// start() starts the time-out timer and sends the request. Exactly one of the two functions runs,
// once: the reply function with the reply (text, or raw bytes for the other data formats), or the
// error function with the error text - a transport failure, an HTTP error status
// ("HTTP 500 for <url>") or the time-out ("请求超时！url:<url>"). After a failure the transfer is
// abandoned: a reply that arrives later is ignored, and the time-out cannot fire twice. A reply
// longer than `maxReplyBytes` (SysSetting::remoteMaxReplyBytes unless changed before start()) is
// abandoned too and fails with "reply larger than <n> bytes for <url>".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace common {

class HttpRemote : public std::enable_shared_from_this<HttpRemote> {
public:
    // Data formats of the HTTP layer.
    static constexpr const char* TEXT = "text";
    static constexpr const char* BINARY = "binary";
    static constexpr const char* VARIABLES = "variables";
    static constexpr int DEFAULT_OVER_TIME = 20000;

    using Reply = std::function<void(const std::string&)>;
    using Error = std::function<void(const std::string&)>;

    HttpRemote(std::string url, std::string sendData, Reply callBackFun, Error errorFun = {},
               std::vector<std::pair<std::string, std::string>> requestHeaders = {},
               int overTime = DEFAULT_OVER_TIME, std::string dataFormat = TEXT);
    ~HttpRemote();
    HttpRemote(const HttpRemote&) = delete;
    HttpRemote& operator=(const HttpRemote&) = delete;

    // Must be owned by a std::shared_ptr.
    void start();

    std::string url;
    // The longest reply taken, in bytes; a longer one is abandoned and fails the request.
    std::uint64_t maxReplyBytes;
    const std::string& data() const { return data_; }
    const std::string& contentType() const { return contentType_; }
    int overTime() const { return overTime_; }
    bool started() const { return started_; }

private:
    void onReply(bool ok, const std::string& body, const std::string& error);
    void onTimeout();
    void fail(const std::string& error);
    void stop();

    std::string data_;
    Reply reply_;
    Error error_;
    std::vector<std::pair<std::string, std::string>> headers_;
    int overTime_;
    std::string dataFormat_;
    std::string contentType_;
    bool started_ = false;
    std::uint64_t loopSerial_ = 0;
    std::uint64_t timer_ = 0;
    std::uint64_t transfer_ = 0;
};

} // namespace common
