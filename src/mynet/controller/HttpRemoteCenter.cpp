/*
 * Runs remote calls one at a time. A call is encoded, put on a waiting list and recorded by its
 * request's address; next starts one when none is running. Success and failure both look up the
 * record, run the caller's function under a guard, drop the request and start the next. Skipping
 * that last pair of steps would stall the line.
 */
#include "mynet/controller/HttpRemoteCenter.h"

#include "engine/core/Loop.h"
#include "mkit/utils/debug/CT.h"
#include "mkit/utils/json/Json.h"
#include "mynet/controller/ReplyDecoder.h"

#include <cmath>

namespace mynet {
namespace {
// Walks objects and arrays to any depth and masks the value under a "password" key, whatever its
// type.
void hidePasswords(nlohmann::json& v) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "password")
                it.value() = "******";
            else
                hidePasswords(it.value());
        }
    } else if (v.is_array()) {
        for (auto& e : v)
            hidePasswords(e);
    }
}
} // namespace

HttpRemoteCenter::HttpRemoteCenter() : random_(std::random_device{}()) {}

std::string HttpRemoteCenter::traceBody(const nlohmann::json& data) {
    // Masking works on a copy, because the original data belongs to the call.
    nlohmann::json copy = data;
    hidePasswords(copy);
    return mkit::Json::encode(copy);
}

std::shared_ptr<common::HttpRemote> HttpRemoteCenter::call(std::shared_ptr<common::RemoteVo> vo) {
    if (!vo)
        return nullptr;
    if (!vo->data)
        vo->data = std::make_shared<nlohmann::json>(nlohmann::json::object());
    // Data that is not an object cannot take a named member, so it is replaced by an empty one.
    // This and the seed change the caller's own vo.
    if (!vo->data->is_object())
        *vo->data = nlohmann::json::object();
    // 53 random bits: a real in [0, 1), never 1.
    (*vo->data)["randomSeed"] = std::ldexp(static_cast<double>(random_() >> 11), -53);
    std::string body = mkit::Json::encode(*vo->data);
    std::shared_ptr<common::HttpRemote> request;
    // The centre owns its requests, so their functions never outlive it.
    auto key = std::make_shared<const common::HttpRemote*>(nullptr);
    // The callbacks need the request's address before the request exists, so they share a key that
    // is filled in right after construction.
    request = std::make_shared<common::HttpRemote>(
        vo->src, std::move(body),
        [this, key](const std::string& reply) { onComplete(*key, reply); },
        [this, key](const std::string& error) { onError(*key, error); },
        std::vector<std::pair<std::string, std::string>>{}, OVER_TIME, common::HttpRemote::TEXT);
    *key = request.get();
    list_.push_back(request);
    // The record must exist before next, which may start this request at once and reads its data
    // for the trace.
    records_[request.get()] = std::move(vo);
    next();
    return request;
}

void HttpRemoteCenter::next() {
    if (current_ || list_.empty())
        return;
    // The newest waiting call goes first: if B and then C arrive while A runs, C is started before
    // B.
    current_ = list_.back();
    list_.pop_back();
    auto& vo = records_[current_.get()];
    mkit::CT::trace("\n>>>>>" + current_->url + "\n" + traceBody(*vo->data) + "\n");
    current_->start();
}

void HttpRemoteCenter::onComplete(const common::HttpRemote* request, const std::string& reply) {
    // A report from a request that is not the current one is ignored, so a call cannot be finished
    // twice.
    if (!current_ || current_.get() != request)
        return;
    DecodedReply decoded = decodeReply(reply);
    // onError drops the request and starts the next itself, so this branch returns straight after
    // it.
    if (decoded.tooDeep) {
        // Nothing of it may reach a model: the call failed as if the transport had.
        onError(request, "reply nested deeper than " + std::to_string(mkit::JsonDepth::LIMIT) +
                             " levels for " + request->url);
        return;
    }
    mkit::CT::trace("<<<<<\n" + decoded.text + "\n");
    // A call made inside the callback is just queued, since current_ is still set; it can start
    // once drop has cleared it.
    auto vo = records_[request];
    if (vo && vo->onComplete) {
        // A model's fault ends its own handling only; the line goes on.
        engine::Loop::guard("remote reply " + request->url, [&] { vo->onComplete(decoded.value); });
    }
    drop();
    next();
}

void HttpRemoteCenter::onError(const common::HttpRemote* request, const std::string& error) {
    if (!current_ || current_.get() != request)
        return;
    mkit::CT::trace("远程通讯出错或者超时！");
    if (!error.empty())
        mkit::CT::trace{error};
    auto vo = records_[request];
    if (vo && vo->onError)
        engine::Loop::guard("remote failure " + request->url, [&] { vo->onError(error); });
    drop();
    next();
}

void HttpRemoteCenter::drop() {
    if (!current_)
        return;
    // The record is keyed by the request's address, so it is erased before the request is let go.
    records_.erase(current_.get());
    current_.reset();
}

} // namespace mynet
