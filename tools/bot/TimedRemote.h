#pragma once
// The bot's door to the game server: the game's own remote (RemoteModel over the module channel
// and the network module's call centre) with a stopwatch around every call. It counts what went
// out, what came back, how long each call took and which failed.
#include "mygame/net/IRemote.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace bot {

class TimedRemote : public mygame::IRemote {
public:
    struct Done {
        std::string path;
        double ms = 0;
        bool failed = false;
        std::string error; // why it failed
    };

    explicit TimedRemote(std::shared_ptr<mygame::IRemote> inner) : inner_(std::move(inner)) {}

    using IRemote::send;
    void send(const std::string& path, std::shared_ptr<nlohmann::json> data, Complete onComplete,
              Failure onError = {}) override;

    // Calls sent and not answered yet.
    int inFlight() const { return inFlight_; }
    // Told of every finished call.
    std::function<void(const Done&)> onDone;

private:
    std::shared_ptr<mygame::IRemote> inner_;
    int inFlight_ = 0;
};

} // namespace bot
