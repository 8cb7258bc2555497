#pragma once
// Changes of the known users, on the game module's bus.
#include "mkit/event/MoEvent.h"
#include "mygame/model/user/vo/UserVo.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace mygame {

class UserDataEvent : public mkit::MoEvent {
public:
    // Data `result`: the whole reply.
    static constexpr const char* LOGIN_COMPLETE = "loginComplete";
    static constexpr const char* REGISTER_COMPLETE = "registerComplete";
    // No reply arrived, or it was unusable: the screen that waits takes its waiting panel away.
    // Data: none. The model has already shown the failure.
    static constexpr const char* LOGIN_FAIL = "loginFail";
    static constexpr const char* REGISTER_FAIL = "registerFail";
    // Data `user`: the registry's record.
    static constexpr const char* USER_UPDATA = "userUpdata";
    static constexpr const char* USER_REMOVE = "userRemove";
    // No data.
    static constexpr const char* TOP_RANK_UPDATE = "topRankUpdate";

    explicit UserDataEvent(std::string type) : MoEvent(std::move(type)) {}
    UserDataEvent(std::string type, nlohmann::json result)
        : MoEvent(std::move(type), std::move(result)) {}
    UserDataEvent(std::string type, std::shared_ptr<UserVo> user)
        : MoEvent(std::move(type), std::move(user)) {}

    // The reply, or null.
    nlohmann::json result() const {
        auto* r = dataIf<nlohmann::json>();
        return r ? *r : nlohmann::json();
    }
    std::shared_ptr<UserVo> user() const {
        auto* u = dataIf<std::shared_ptr<UserVo>>();
        return u ? *u : nullptr;
    }
};

} // namespace mygame
