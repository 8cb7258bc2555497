#pragma once
// A remote call on its way from the game module to the network module (module channel).
#include "common/net/remote/RemoteVo.h"
#include "mkit/event/MoEvent.h"

#include <memory>

namespace common {

class RemoteEvent : public mkit::MoEvent {
public:
    static constexpr const char* REMOTE_CALL = "remoteCall";

    RemoteEvent(std::string type, std::shared_ptr<RemoteVo> vo)
        : MoEvent(std::move(type), std::move(vo)) {}
    // The call this event carries (none when the payload is something else).
    std::shared_ptr<RemoteVo> vo() const {
        auto* p = dataIf<std::shared_ptr<RemoteVo>>();
        return p ? *p : nullptr;
    }
};

} // namespace common
