#pragma once
// Every user the client has heard of, the logged-in player among them, and the player's own
// requests to the server. Every change of a known user is announced with a UserDataEvent.
//
// A call that fails (no reply, a reply that is no reply, or one without the members the handler
// uses) closes the call's waiting panel, shows "网络连接失败，请稍后再试。" and changes nothing;
// the player can try again. Each reply applies the values of its own call.
#include "engine/app/Injector.h"
#include "engine/event/EventDispatcher.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/model/user/vo/UserVo.h"
#include "mygame/net/IRemote.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mygame {

class MapModel;

class UserModel : public std::enable_shared_from_this<UserModel> {
public:
    struct PointRequest {
        int usedPoint = 0;
        int ad = 0;
        int ap = 0;
        int def = 0;
        int dex = 0;
    };

    void inject(engine::app::Injector& in);

    void login(const std::string& name, const std::string& password);
    void regist(const std::string& name, const std::string& password, const std::string& img,
                const std::string& info);
    void updateInfo(const std::string& info);
    void addPoint(const PointRequest& request);
    void levelUp();
    void getTopRank();
    // The clicked point on the current site's map becomes the bottom centre of the portrait.
    void movePosition(int x, int y);
    void moveSite(const std::string& site);

    // Adds a record, or updates the stored one and announces it.
    void addUser(const std::shared_ptr<UserVo>& user);
    // Announces that the user leaves and drops the record.
    void removeUser(const std::shared_ptr<UserVo>& user);
    std::shared_ptr<UserVo> getUserById(const std::string& id) const;
    std::vector<std::shared_ptr<UserVo>> getUsersBySite(const std::string& site) const;

    const std::shared_ptr<UserVo>& me() const { return me_; }
    const std::map<std::string, std::shared_ptr<UserVo>>& userDic() const { return userDic_; }
    const std::vector<std::shared_ptr<UserVo>>& topRankCache() const { return topRankCache_; }

    // Applies one row of the point table ("ad", "ap", "def", "dex", "levelup") n times to the
    // player's record.
    void applyPoints(const std::string& kind, int n);

    // Parts given directly instead of through an injector.
    void setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<MapModel> mapModel,
                  std::shared_ptr<engine::EventDispatcher> bus,
                  std::shared_ptr<IMessagePanels> panels);

private:
    void dispatch(engine::Event& e);
    void failed();
    // Sends a call whose reply and failure reach this model only while it lives.
    template <class Done, class Fail>
    void call(const char* path, nlohmann::json data, Done done, Fail fail);

    std::shared_ptr<IRemote> remote_;
    std::weak_ptr<MapModel> mapModel_;
    std::shared_ptr<engine::EventDispatcher> bus_;
    std::shared_ptr<IMessagePanels> panels_;
    std::shared_ptr<UserVo> me_;
    std::map<std::string, std::shared_ptr<UserVo>> userDic_;
    std::vector<std::shared_ptr<UserVo>> topRankCache_;
};

} // namespace mygame
