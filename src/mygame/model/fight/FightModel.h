#pragma once
// Challenges and their outcome: the checks before the call, the result for the playback, and,
// once the playback is closed, ranks, levels, protection, gold, experience and the chat lines.
//
// A call that fails (no reply, a reply that is no reply, or a successful one without both
// fighters and the turns) closes the waiting panel, shows "网络连接失败，请稍后再试。" and changes
// nothing: no cool-down starts and the last result stays.
#include "engine/app/Injector.h"
#include "engine/event/EventDispatcher.h"
#include "mygame/model/fight/vo/FightVo.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/net/IRemote.h"

#include <memory>

namespace mygame {

class UserModel;
class ChatModel;

class FightModel : public std::enable_shared_from_this<FightModel> {
public:
    void inject(engine::app::Injector& in);
    void setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<UserModel> userModel,
                  std::shared_ptr<ChatModel> chatModel,
                  std::shared_ptr<engine::EventDispatcher> bus,
                  std::shared_ptr<IMessagePanels> panels);

    void fight(const std::shared_ptr<UserVo>& target);
    // Applies the outcome of the last fight; the playback calls it when the player closes it.
    void fightMovieEnded();

    std::shared_ptr<FightVo> fightVoCache;
    std::shared_ptr<UserVo> fightTargetVoCache;

    // The text of a refused challenge.
    static std::string failureText(int s);

private:
    void onReply(const nlohmann::json& r, const std::shared_ptr<UserVo>& target);
    void dispatch(engine::Event& e);
    void failed();
    void chat(const std::string& line);

    std::shared_ptr<IRemote> remote_;
    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<ChatModel> chatModel_;
    std::shared_ptr<engine::EventDispatcher> bus_;
    std::shared_ptr<IMessagePanels> panels_;
};

} // namespace mygame
