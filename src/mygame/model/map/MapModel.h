#pragma once
// The store of known sites, the current map and the map being created. Every change is announced
// with a MapDataEvent.
//
// A call that fails (no reply, a reply that is no reply, or a site content without its user list
// or map) shows "网络连接失败，请稍后再试。" and changes nothing: the store, the current map, the
// known users and the gold stay as they were.
#include "engine/app/Injector.h"
#include "engine/event/EventDispatcher.h"
#include "mygame/model/map/vo/MapVo.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/net/IRemote.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mygame {

class UserModel;
class ChatModel;

class MapModel : public std::enable_shared_from_this<MapModel> {
public:
    void inject(engine::app::Injector& in);
    void setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<UserModel> userModel,
                  std::shared_ptr<ChatModel> chatModel,
                  std::shared_ptr<engine::EventDispatcher> bus,
                  std::shared_ptr<IMessagePanels> panels);

    // The current site's content ("map/get").
    void getDataFromServer();
    // Takes a site content (`userList` and `map`); the caller has checked its form.
    void mapUpdate(const nlohmann::json& content);
    // The current site's content and every site's summary ("map/refreshMap").
    void refreshMap();
    void refreshMapUpdate(const nlohmann::json& reply);
    // Creates the map at its site ("map/add"). Accepted: the gold (the server's count), the store
    // ("mapStatusChange") and the chat line follow. Refused or failed: a message and
    // "mapCreateFail", nothing else changes.
    void createMap(const std::shared_ptr<MapVo>& mapVo);
    // The text of a refused creation.
    static std::string createFailureText(int s);

    void addMap(const std::shared_ptr<MapVo>& mapVo);
    std::shared_ptr<MapVo> getMap(const std::string& site) const;
    std::size_t getMapNum() const { return mapDic_.size(); }
    bool hasSite(const std::string& site) const { return mapDic_.count(site) != 0; }

    const std::map<std::string, std::shared_ptr<MapVo>>& mapDic() const { return mapDic_; }
    const std::shared_ptr<MapVo>& curMap() const { return curMap_; }
    // The current site's picture has been shown at this size: the site's width and height.
    void setCurMapSize(int width, int height) {
        if (curMap_) {
            curMap_->width = width;
            curMap_->height = height;
        }
    }
    std::shared_ptr<MapVo> createMapVoCache;

private:
    void dispatch(engine::Event& e);
    void failed();
    void onCreateMap(const nlohmann::json& r, const std::shared_ptr<MapVo>& mapVo);
    void createFailed(const std::shared_ptr<MapVo>& mapVo);
    std::vector<std::shared_ptr<UserVo>> takeUsers(const nlohmann::json& list);
    void takeCurrent(const nlohmann::json& map, std::vector<std::shared_ptr<UserVo>> users);
    template <class Done> void call(const char* path, nlohmann::json data, Done done);

    std::shared_ptr<IRemote> remote_;
    std::weak_ptr<UserModel> userModel_;
    std::shared_ptr<ChatModel> chatModel_;
    std::shared_ptr<engine::EventDispatcher> bus_;
    std::shared_ptr<IMessagePanels> panels_;
    std::map<std::string, std::shared_ptr<MapVo>> mapDic_;
    std::shared_ptr<MapVo> curMap_;
};

} // namespace mygame
