#pragma once
// A remote call on the network module's own bus, for ExcuteRemoteCallCommand.
#include "common/net/remote/RemoteVo.h"
#include "mkit/event/MoEvent.h"

#include <memory>

namespace mynet {

class HttpRemoteEvent : public mkit::MoEvent {
public:
    static constexpr const char* EXCUTE_REMOTE_CALL = "excuteRemoteCall";

    HttpRemoteEvent(std::string type, std::shared_ptr<common::RemoteVo> vo)
        : MoEvent(std::move(type), std::move(vo)) {}
    std::shared_ptr<common::RemoteVo> vo() const {
        auto* p = dataIf<std::shared_ptr<common::RemoteVo>>();
        return p ? *p : nullptr;
    }
};

} // namespace mynet
