/*
 * Keeps the known sites, looked up by their site text, and the current map, and fills both from
 * server replies. A reply is checked before the first change; then its users go to UserModel, its
 * maps go through addMap into the store, and listeners hear of it on the bus. inject or setParts
 * must run before a request, since one without a remote throws std::logic_error. UserModel uses
 * the same path: it adds the summaries at login and hands in the new site's content after a move.
 */
#include "mygame/model/map/MapModel.h"

#include "engine/core/WeakCall.h"
#include "mkit/data/Mapper.h"
#include "mygame/Setting.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/ResultCode.h"
#include "mygame/model/chat/ChatMarkup.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/net/RemoteList.h"

#include <stdexcept>

namespace mygame {

using nlohmann::json;

void MapModel::inject(engine::app::Injector& in) {
    remote_ = in.get<IRemote>();
    // Held weakly, as UserModel holds this model weakly too: strong pointers both ways would keep
    // the two alive for good.
    userModel_ = in.get<UserModel>();
    chatModel_ = in.get<ChatModel>();
    bus_ = in.get<engine::EventDispatcher>();
    panels_ = in.get<IMessagePanels>();
}

void MapModel::setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<UserModel> userModel,
                        std::shared_ptr<ChatModel> chatModel,
                        std::shared_ptr<engine::EventDispatcher> bus,
                        std::shared_ptr<IMessagePanels> panels) {
    remote_ = std::move(remote);
    userModel_ = userModel;
    chatModel_ = std::move(chatModel);
    bus_ = std::move(bus);
    panels_ = std::move(panels);
}

void MapModel::dispatch(engine::Event& e) {
    if (bus_)
        bus_->dispatchEvent(e);
}

void MapModel::failed() {
    if (panels_)
        panels_->message(PanelText::TIP, PanelText::NETWORK_FAILED);
}

// The callbacks hold the model weakly, so a pending call does not keep it alive; for this the
// model must be owned by a shared_ptr. Done gets the reply unchecked and has to test its form
// itself, as only a call the remote reports as failed ends in failed() here.
template <class Done> void MapModel::call(const char* path, json data, Done done) {
    if (!remote_)
        throw std::logic_error("MapModel has no remote interface");
    remote_->send(path, std::move(data), engine::weakCall(weak_from_this(), done),
                  engine::weakCall(weak_from_this(),
                                   [](MapModel& self, const std::string&) { self.failed(); }));
}

// A new site stores the record itself. For a known one the values are copied into the stored
// record, so pointers handed out by getMap stay current.
void MapModel::addMap(const std::shared_ptr<MapVo>& mapVo) {
    if (!mapVo)
        return;
    auto it = mapDic_.find(mapVo->site());
    if (it == mapDic_.end()) {
        mapDic_[mapVo->site()] = mapVo;
    } else if (it->second != mapVo) {
        MapVo& s = *it->second;
        const MapVo& n = *mapVo;
        // An empty text counts as not given: a summary fills name, site and info only, so the
        // picture and music already stored survive it.
        for (auto [to, from] : {std::pair{&s.map_id, &n.map_id},
                                {&s.info, &n.info},
                                {&s.name, &n.name},
                                {&s.img, &n.img},
                                {&s.bgm, &n.bgm}})
            if (!from->empty())
                *to = *from;
        // A record without a list keeps the stored users, while a list that is present but empty
        // replaces them.
        if (n.userList)
            s.userList = n.userList;
        if (!n.site().empty())
            s.setSite(n.site());
        s.x = n.x;
        s.y = n.y;
        s.width = n.width;
        s.height = n.height;
    }
    MapDataEvent e(MapDataEvent::MAP_STATUS_CHANGE, mapVo);
    dispatch(e);
}

std::shared_ptr<MapVo> MapModel::getMap(const std::string& site) const {
    auto it = mapDic_.find(site);
    return it == mapDic_.end() ? nullptr : it->second;
}

// Registers the users and returns their records in the order of the reply, leaving out entries
// that are not user records. Without a UserModel the list is still built.
std::vector<std::shared_ptr<UserVo>> MapModel::takeUsers(const json& list) {
    std::vector<std::shared_ptr<UserVo>> users;
    if (!list.is_array())
        return users;
    auto userModel = userModel_.lock();
    for (auto& entry : list) {
        if (!reply::isUserRecord(entry))
            continue;
        auto u = std::make_shared<UserVo>();
        mkit::Mapper::fillVariables(*u, entry);
        if (userModel)
            userModel->addUser(u);
        // The new record, also for a user known before.
        users.push_back(u);
    }
    return users;
}

void MapModel::takeCurrent(const json& map, std::vector<std::shared_ptr<UserVo>> users) {
    auto vo = std::make_shared<MapVo>();
    mkit::Mapper::fillVariables(*vo, map);
    vo->userList = std::move(users);
    // Set before addMap, whose event then already finds the new current map. For a site known
    // before, curMap_ and the stored entry are two objects that share the same users.
    curMap_ = vo;
    addMap(vo);
    MapDataEvent e(MapDataEvent::MAP_UPDATE, vo);
    dispatch(e);
}

void MapModel::mapUpdate(const json& content) {
    auto users = takeUsers(reply::member(content, "userList"));
    takeCurrent(reply::member(content, "map"), std::move(users));
}

void MapModel::getDataFromServer() {
    call(RemoteList::getMapInfo, json::object(), [](MapModel& m, const json& r) {
        if (reply::isGarbage(r) || !reply::isSiteContent(r))
            return m.failed();
        m.mapUpdate(r);
    });
}

void MapModel::refreshMap() {
    call(RemoteList::refreshMap, json::object(),
         [](MapModel& m, const json& r) { m.refreshMapUpdate(r); });
}

// The three parts are checked together before the first change, so a bad summary list leaves the
// users and the current map alone too. The r[...] lookups rely on this, as on a const json they
// need the key to exist.
void MapModel::refreshMapUpdate(const json& r) {
    if (reply::isGarbage(r) || !reply::isSiteContent(r) ||
        !reply::isMapList(reply::member(r, "maps")))
        return failed();
    // As mapUpdate, with the summaries of every site between the users and the map.
    auto users = takeUsers(r["userList"]);
    // Summaries go in first, so the full record of the current site is merged last and its values
    // stand.
    for (auto& summary : r["maps"])
        addMap(MapVo::fromSummary(summary));
    takeCurrent(r["map"], std::move(users));
}

void MapModel::createMap(const std::shared_ptr<MapVo>& mapVo) {
    if (!mapVo)
        return;
    if (!remote_)
        throw std::logic_error("MapModel has no remote interface");
    json data{{"name", mapVo->name},
              {"site", mapVo->site()},
              {"info", mapVo->info},
              {"img", mapVo->img},
              {"bgm", mapVo->bgm}};
    // The reply applies the map of its own call, whatever the creation screen holds by then.
    remote_->send(
        RemoteList::createMap, std::move(data),
        engine::weakCall(weak_from_this(),
                         [mapVo](MapModel& self, const json& r) { self.onCreateMap(r, mapVo); }),
        engine::weakCall(weak_from_this(), [mapVo](MapModel& self, const std::string&) {
            self.failed();
            self.createFailed(mapVo);
        }));
}

std::string MapModel::createFailureText(int s) {
    switch (s) {
    case code::badSite:
        return "地图创建失败，目标位置不在当前地图旁边。";
    case code::siteTaken:
        return "地图创建失败，目标位置已经有地图了。";
    case code::notEnoughGold:
        return "地图创建失败，没有足够的金币。";
    default:
        return "地图创建失败，" + std::to_string(s);
    }
}

void MapModel::createFailed(const std::shared_ptr<MapVo>& mapVo) {
    MapDataEvent e(MapDataEvent::MAP_CREATE_FAIL, mapVo);
    dispatch(e);
}

void MapModel::onCreateMap(const json& r, const std::shared_ptr<MapVo>& mapVo) {
    if (!reply::hasResult(r)) {
        failed();
        return createFailed(mapVo);
    }
    // A refused map changes nothing: no gold is taken and the site stays free.
    if (!reply::succeeded(r)) {
        if (panels_)
            panels_->message(PanelText::ERROR, createFailureText(reply::integer(r, "s")));
        return createFailed(mapVo);
    }
    // Set before addMap so that the stored record has the server's id; without one in the reply
    // the map keeps the id it had.
    if (const json& id = reply::member(reply::member(r, "map"), "map_id"); !id.is_null())
        mapVo->map_id = mkit::detail::toText(id);
    if (auto users = userModel_.lock()) {
        if (auto me = users->me()) {
            // The server's count of the gold when it sends one, else the cost taken here.
            const json& user = reply::member(r, "user");
            // With 500 gold and a cost of 200 the player is left with 300, unless the reply brings
            // its own mapPoint, which then stands.
            if (reply::isUserRecord(user) && !reply::member(user, "mapPoint").is_null())
                me->mapPoint = reply::integer(user, "mapPoint");
            else
                me->mapPoint -= Setting::mapCreateCost;
            users->addUser(me);
        }
    }
    addMap(mapVo);
    if (chatModel_)
        chatModel_->send(chatmarkup::notice(
            "创建了新地图 " + mapVo->name + "(" + mapVo->site() + ")", "#ffff00", true));
}

} // namespace mygame
