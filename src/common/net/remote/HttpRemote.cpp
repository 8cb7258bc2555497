/*
 * Sends one POST and ends it on whichever comes first: the reply, a transport failure or the
 * timer. The timer and transfer callbacks hold the request weakly, so its owner must keep it alive
 * until an answer comes; destroying it cancels both and calls neither function. Each ending takes
 * its callback out of the members before stop() and runs it last, so a later ending finds nothing
 * to call.
 */
#include "common/net/remote/HttpRemote.h"

#include "common/net/remote/HttpRemoteContentType.h"
#include "common/system/SysSetting.h"
#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/net/HttpClient.h"

namespace common {

HttpRemote::HttpRemote(std::string url, std::string sendData, Reply callBackFun, Error errorFun,
                       std::vector<std::pair<std::string, std::string>> requestHeaders,
                       int overTime, std::string dataFormat)
    : url(std::move(url)), maxReplyBytes(SysSetting::remoteMaxReplyBytes),
      data_(std::move(sendData)), reply_(std::move(callBackFun)), error_(std::move(errorFun)),
      headers_(std::move(requestHeaders)), overTime_(overTime), dataFormat_(std::move(dataFormat)) {
    // TEXT and any unrecognised format are posted as text/xml.
    if (dataFormat_ == BINARY)
        contentType_ = HttpRemoteContentType::APPLICATION_OCTET_STREAM;
    else if (dataFormat_ == VARIABLES)
        contentType_ = HttpRemoteContentType::X_WWW_FORM_URLENCODED;
    else
        contentType_ = HttpRemoteContentType::TEXT_XML;
}

HttpRemote::~HttpRemote() {
    stop();
}

void HttpRemote::start() {
    if (started_)
        return; // a request is never restarted
    started_ = true;
    engine::Loop& loop = engine::Loop::current();
    loopSerial_ = loop.serial();
    std::weak_ptr<HttpRemote> weak = weak_from_this();
    timer_ = loop.setTimeout(overTime_, engine::weakCall(weak, &HttpRemote::onTimeout),
                             "remote time-out");
    engine::HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.body = data_;
    req.contentType = contentType_;
    req.headers = headers_;
    req.maxReplyBytes = maxReplyBytes;
    transfer_ = engine::HttpClient::shared().request(
        std::move(req), engine::weakCall(weak, [](HttpRemote& self, engine::HttpReply& r) {
            // The transfer is over, so its id is cleared first and the stop() further on does not
            // try to cancel it.
            self.transfer_ = 0;
            self.onReply(r.ok, r.body, r.error);
        }));
}

void HttpRemote::onReply(bool ok, const std::string& body, const std::string& error) {
    if (!ok) {
        fail(error);
        return;
    }
    // The callback runs from a local once all state is cleared, so it may release this request.
    // The member is set to nullptr because a moved-from std::function is left in an unspecified
    // state.
    Reply fn = std::move(reply_);
    reply_ = nullptr;
    error_ = nullptr;
    stop();
    if (fn)
        fn(body);
}

void HttpRemote::onTimeout() {
    // This timer has already fired, so stop() is left with only the transfer to cancel.
    timer_ = 0;
    fail("请求超时！url:" + url);
}

void HttpRemote::fail(const std::string& error) {
    Error fn = std::move(error_);
    reply_ = nullptr;
    error_ = nullptr;
    stop(); // abandon the transfer and drop the timer before anyone hears of it
    if (fn)
        fn(error);
}

void HttpRemote::stop() {
    // Only the loop the request started on knows its timer and transfer.
    if (!engine::Loop::exists() || engine::Loop::current().serial() != loopSerial_) {
        timer_ = transfer_ = 0;
        return;
    }
    if (timer_)
        engine::Loop::current().clearTimer(timer_);
    if (transfer_)
        engine::HttpClient::shared().cancel(transfer_);
    timer_ = transfer_ = 0;
}

} // namespace common
