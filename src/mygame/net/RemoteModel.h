#pragma once
// The game side of a remote call: forms the URL and sends the call over the module channel to
// the network module. Holds no state; the game's context hands a new one to whoever needs an
// IRemote.
#include "engine/app/Injector.h"
#include "engine/app/ModuleChannel.h"
#include "mygame/net/IRemote.h"

namespace mygame {

class RemoteModel : public IRemote {
public:
    void inject(engine::app::Injector& in) { channel_ = in.get<engine::app::ModuleChannel>(); }
    using IRemote::send;
    void send(const std::string& path, std::shared_ptr<nlohmann::json> data, Complete onComplete,
              Failure onError = {}) override;

private:
    std::shared_ptr<engine::app::ModuleChannel> channel_;
};

} // namespace mygame
