#include "TimedRemote.h"

namespace bot {

void TimedRemote::send(const std::string& path, std::shared_ptr<nlohmann::json> data,
                       Complete onComplete, Failure onError) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto finish = [this, path, start](bool failed, std::string error) {
        --inFlight_;
        Done d{path, std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
               failed, std::move(error)};
        if (onDone)
            onDone(d);
    };
    ++inFlight_;
    inner_->send(
        path, std::move(data),
        [finish, onComplete](const nlohmann::json& reply) {
            // A reply without a numeric result is no reply of the game (the decoder turns an
            // undecodable text into an object whose `s` is that text).
            const bool ok = reply.is_object() && reply.contains("s") && reply["s"].is_number();
            finish(!ok, ok ? "" : "reply without a result: " + reply.dump().substr(0, 200));
            if (onComplete)
                onComplete(reply);
        },
        [finish, onError](const std::string& error) {
            finish(true, error.empty() ? "no answer" : error);
            if (onError)
                onError(error);
        });
}

} // namespace bot
