#pragma once
// How a model asks for a server call: the endpoint path, the request members and the functions
// that receive the decoded reply or, when the call fails or times out, the error text.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace mygame {

class IRemote {
public:
    using Complete = std::function<void(const nlohmann::json&)>;
    using Failure = std::function<void(const std::string&)>;

    virtual ~IRemote() = default;
    // `data` is shared with the call: the member `randomSeed` is added to this very object.
    virtual void send(const std::string& path, std::shared_ptr<nlohmann::json> data,
                      Complete onComplete, Failure onError = {}) = 0;
    void send(const std::string& path, nlohmann::json data, Complete onComplete,
              Failure onError = {}) {
        send(path, std::make_shared<nlohmann::json>(std::move(data)), std::move(onComplete),
             std::move(onError));
    }
};

} // namespace mygame
