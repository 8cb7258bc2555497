#pragma once
// The call centre of the network module: queues remote calls and runs them one at a time.
//
// Calls wait in a list that is taken from its end (the call queued last starts first); only one
// request is in flight across the whole game. Each request is a POST of the call's JSON (with a
// fresh `randomSeed` in [0, 1)) as "text/xml", with a 15000 ms time-out that counts from its
// start. A reply is decoded (ReplyDecoder) and handed to the call's onComplete; a failure or
// time-out, a reply larger than SysSetting::remoteMaxReplyBytes or one nested deeper than the
// decoder reads is traced and handed to the call's onError, when it has one. Either way the next
// waiting call starts after the function has returned.
#include "common/net/remote/HttpRemote.h"
#include "common/net/remote/RemoteVo.h"
#include "mkit/utils/core/Singleton.h"

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace mynet {

class HttpRemoteCenter : public mkit::SingletonOf<HttpRemoteCenter> {
public:
    static constexpr int OVER_TIME = 15000;

    HttpRemoteCenter();

    // Queues the call and starts it if the line is free; returns its request.
    std::shared_ptr<common::HttpRemote> call(std::shared_ptr<common::RemoteVo> vo);

    bool busy() const { return current_ != nullptr; }
    std::size_t waiting() const { return list_.size(); }

    // The request body as traced: members named "password" (at any depth) show no value.
    static std::string traceBody(const nlohmann::json& data);

private:
    void next();
    void onComplete(const common::HttpRemote* request, const std::string& reply);
    void onError(const common::HttpRemote* request, const std::string& error);
    void drop();

    std::vector<std::shared_ptr<common::HttpRemote>> list_;
    std::map<const common::HttpRemote*, std::shared_ptr<common::RemoteVo>> records_;
    std::shared_ptr<common::HttpRemote> current_;
    std::mt19937_64 random_;
};

} // namespace mynet
