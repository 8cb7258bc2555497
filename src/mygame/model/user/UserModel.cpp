/*
 * Keeps the registry of users by id and the player's own record, and runs the account, point,
 * level, ranking and movement requests. A request goes through call; its reply is checked, applied
 * to me_, and announced by passing me_ back through addUser, which sends the update event. me_ is
 * set by a successful login to the registered record itself, so a later record with the same id,
 * such as one from a site's user list, updates the player as well. inject or setParts must come
 * first, as call throws std::logic_error without a remote.
 */
#include "mygame/model/user/UserModel.h"

#include "common/center/SoundCenter.h"
#include "common/manager/data/DM.h"
#include "engine/core/WeakCall.h"
#include "engine/util/Md5.h"
#include "mkit/data/Mapper.h"
#include "mkit/driver/ClockDriver.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/Setting.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/SiteText.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/net/RemoteList.h"

#include <cmath>
#include <stdexcept>

namespace mygame {

using nlohmann::json;

void UserModel::inject(engine::app::Injector& in) {
    remote_ = in.get<IRemote>();
    // Kept as a weak pointer and locked for each use, because the two models refer to each other.
    mapModel_ = in.get<MapModel>();
    bus_ = in.get<engine::EventDispatcher>();
    panels_ = in.get<IMessagePanels>();
}

void UserModel::setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<MapModel> mapModel,
                         std::shared_ptr<engine::EventDispatcher> bus,
                         std::shared_ptr<IMessagePanels> panels) {
    remote_ = std::move(remote);
    mapModel_ = mapModel;
    bus_ = std::move(bus);
    panels_ = std::move(panels);
}

void UserModel::dispatch(engine::Event& e) {
    if (bus_)
        bus_->dispatchEvent(e);
}

void UserModel::failed() {
    if (panels_)
        panels_->message(PanelText::TIP, PanelText::NETWORK_FAILED);
}

// Fail runs when the remote reports the call as failed; a reply that arrives but cannot be used is
// for Done to detect and handle. That is why requests that hold a waiting panel close it on both
// paths. Both callbacks get the model as an argument instead of capturing it, since the model is
// held only weakly while the call is pending.
template <class Done, class Fail>
void UserModel::call(const char* path, json data, Done done, Fail fail) {
    if (!remote_)
        throw std::logic_error("UserModel has no remote interface");
    remote_->send(path, std::move(data), engine::weakCall(weak_from_this(), done),
                  engine::weakCall(weak_from_this(),
                                   [fail](UserModel& self, const std::string&) { fail(self); }));
}

// ---- the registry ----

void UserModel::addUser(const std::shared_ptr<UserVo>& user) {
    if (!user)
        return;
    // An unknown id stores the passed record itself, without an event. For a known id the stored
    // object stays and takes over the values, so me_ and other holders of that pointer see them.
    auto it = userDic_.find(user->user_id);
    if (it == userDic_.end()) {
        userDic_[user->user_id] = user;
        return;
    }
    const std::shared_ptr<UserVo>& stored = it->second;
    // A user's chat colour never changes once known.
    user->fontColor = stored->fontColor;
    // Numbers are copied even when they are 0, so a record passed in here must be complete: one
    // with hpMax left at 0 would set the stored hpMax to 0.
    UserVo& s = *stored;
    const UserVo& n = *user;
    for (auto [to, from] : {std::pair{&s.exp, &n.exp},
                            {&s.point, &n.point},
                            {&s.level, &n.level},
                            {&s.rank, &n.rank},
                            {&s.ad, &n.ad},
                            {&s.ap, &n.ap},
                            {&s.def, &n.def},
                            {&s.dex, &n.dex},
                            {&s.hpMax, &n.hpMax},
                            {&s.hpCur, &n.hpCur},
                            {&s.cd, &n.cd},
                            {&s.safeCd, &n.safeCd},
                            {&s.mapPoint, &n.mapPoint},
                            {&s.fontColor, &n.fontColor},
                            {&s.x, &n.x},
                            {&s.y, &n.y}})
        *to = *from;
    // An empty text leaves the stored one as it is, so a text cannot be cleared by merging. When
    // the stored record itself is passed in, to and from are the same and nothing is copied; the
    // call then only sends the event.
    for (auto [to, from] : {std::pair{&s.user_id, &n.user_id},
                            {&s.name, &n.name},
                            {&s.type, &n.type},
                            {&s.monster_type, &n.monster_type},
                            {&s.img, &n.img},
                            {&s.info, &n.info},
                            {&s.site, &n.site}})
        if (to != from && !from->empty())
            *to = *from;
    UserDataEvent e(UserDataEvent::USER_UPDATA, stored);
    dispatch(e);
}

void UserModel::removeUser(const std::shared_ptr<UserVo>& user) {
    if (!user)
        return;
    // Announced before the erase, so that listeners can still find the user by id.
    UserDataEvent e(UserDataEvent::USER_REMOVE, user);
    dispatch(e);
    userDic_.erase(user->user_id);
}

std::shared_ptr<UserVo> UserModel::getUserById(const std::string& id) const {
    auto it = userDic_.find(id);
    return it == userDic_.end() ? nullptr : it->second;
}

// Goes through the whole registry and compares the site as text, so the result follows each
// record's present site and nothing has to be kept up to date when a user moves.
std::vector<std::shared_ptr<UserVo>> UserModel::getUsersBySite(const std::string& site) const {
    std::vector<std::shared_ptr<UserVo>> out;
    for (auto& [id, u] : userDic_)
        if (u->site == site)
            out.push_back(u);
    return out;
}

// Adds n times the row `kind` of the pointInfo table to the player. One row may raise several
// attributes, so each column is applied whatever the kind. It sends no event; the callers pass me_
// to addUser once their changes are complete.
void UserModel::applyPoints(const std::string& kind, int n) {
    if (!me_)
        return;
    json row = common::DM::get("pointInfo", kind);
    auto value = [&](const char* column) {
        double v = mkit::detail::toNumber(reply::member(row, column));
        // The cell is cut to a whole number before it is multiplied: 1.5 with n = 2 gives 2, not
        // 3. A cell that is no finite number adds 0.
        return std::isfinite(v) ? static_cast<int>(v) * n : 0;
    };
    me_->ad += value("ad");
    me_->ap += value("ap");
    me_->def += value("def");
    me_->dex += value("dex");
    me_->setHp(me_->hp() + value("hp"));
    if (kind == "levelup")
        me_->point += Setting::levelUpPoint;
}

// ---- calls ----

void UserModel::login(const std::string& name, const std::string& password) {
    // The password is sent as its MD5 hex text, the same form regist uses; changing one of them
    // alone would send two different values for one password.
    call(
        RemoteList::login, json{{"name", name}, {"password", engine::md5Hex(password)}},
        [](UserModel& m, const json& r) {
            bool ok = reply::succeeded(r);
            // The user and the maps are required only of an accepted login. A refusal with a
            // proper result passes this check and ends in LOGIN_COMPLETE too, so listeners have to
            // read the outcome from the reply; LOGIN_FAIL stands for a failed call or an unusable
            // reply.
            if (!reply::hasResult(r) || (ok && (!reply::isUserRecord(reply::member(r, "user")) ||
                                                !reply::isMapList(reply::member(r, "maps"))))) {
                m.failed();
                UserDataEvent e(UserDataEvent::LOGIN_FAIL);
                m.dispatch(e);
                return;
            }
            if (ok) {
                Setting::cd = reply::integer(r, "cd");
                Setting::safeCd = reply::integer(r, "safeCd");
                Setting::levelUpPoint = reply::integer(r, "levelUpPoint");
                Setting::mapCreateCost = reply::integer(r, "mapCreateCost");
                Setting::fightWinEarn = reply::integer(r, "fightWinEarn");
                auto clock = mkit::ClockDriver::getInstance();
                clock->timestamp = reply::integer(r, "timestamp");
                clock->startup();
                if (auto maps = m.mapModel_.lock()) {
                    for (auto& summary : r["maps"]) {
                        maps->addMap(MapVo::fromSummary(summary));
                    }
                }
                auto user = std::make_shared<UserVo>();
                mkit::Mapper::fillVariables(*user, r["user"]);
                m.addUser(user);
                // Looked up again instead of taking `user`, because addUser keeps the older object
                // when the id was already registered.
                m.me_ = m.getUserById(user->user_id);
            }
            UserDataEvent e(UserDataEvent::LOGIN_COMPLETE, r);
            m.dispatch(e);
        },
        [](UserModel& m) {
            m.failed();
            UserDataEvent e(UserDataEvent::LOGIN_FAIL);
            m.dispatch(e);
        });
}

void UserModel::regist(const std::string& name, const std::string& password, const std::string& img,
                       const std::string& info) {
    // Shared by a failed call and a reply without a result. A refusal that has a result goes out
    // as REGISTER_COMPLETE with the reply.
    auto fail = [](UserModel& m) {
        m.failed();
        UserDataEvent e(UserDataEvent::REGISTER_FAIL);
        m.dispatch(e);
    };
    call(
        RemoteList::regist,
        json{{"name", name}, {"password", engine::md5Hex(password)}, {"img", img}, {"info", info}},
        [fail](UserModel& m, const json& r) {
            if (!reply::hasResult(r))
                return fail(m);
            UserDataEvent e(UserDataEvent::REGISTER_COMPLETE, r);
            m.dispatch(e);
        },
        fail);
}

void UserModel::updateInfo(const std::string& info) {
    call(
        RemoteList::updateInfo, json{{"info", info}},
        [info](UserModel& m, const json& r) {
            if (!reply::hasResult(r))
                return m.failed();
            if (reply::succeeded(r) && m.me_) {
                // Written to the record directly, so an empty info takes effect, which addUser's
                // merge would skip.
                m.me_->info = info;
                m.addUser(m.me_);
                m.panels_->message(PanelText::TIP, "更新完毕!");
            } else {
                m.panels_->message(PanelText::TIP, "更新失败!");
            }
        },
        [](UserModel& m) { m.failed(); });
}

// The points are applied only once the server accepts them. The request is copied into the
// callback, so what is added is what was sent: with 10 free points, usedPoint 5, ad 3 and def 2, 5
// stay free, and the "ad" row counts three times and the "def" row twice.
void UserModel::addPoint(const PointRequest& q) {
    auto wait = panels_->waiting(PanelText::TIP, PanelText::LOADING);
    call(
        RemoteList::addPoint,
        json{
            {"usedPoint", q.usedPoint}, {"ad", q.ad}, {"ap", q.ap}, {"def", q.def}, {"dex", q.dex}},
        [wait, q](UserModel& m, const json& r) {
            if (!reply::hasResult(r)) {
                wait->close();
                return m.failed();
            }
            if (reply::succeeded(r) && m.me_) {
                m.me_->point -= q.usedPoint;
                m.applyPoints("ad", q.ad);
                m.applyPoints("ap", q.ap);
                m.applyPoints("def", q.def);
                m.applyPoints("dex", q.dex);
                m.addUser(m.me_);
            } else if (!reply::succeeded(r)) {
                m.panels_->message(PanelText::ERROR, "加点失败！");
            }
            wait->close();
        },
        [wait](UserModel& m) {
            wait->close();
            m.failed();
        });
}

void UserModel::levelUp() {
    if (!me_)
        return;
    // expLevelUp() is 0 at the highest level; without this test the experience check below would
    // let such a player through.
    int need = me_->expLevelUp();
    if (need == 0) {
        panels_->message("啊咧", "已达等级上限了...");
        return;
    }
    if (me_->exp < need)
        return;
    auto wait = panels_->waiting(PanelText::TIP, PanelText::LOADING);
    call(
        RemoteList::levelUp, json::object(),
        [wait](UserModel& m, const json& r) {
            wait->close();
            if (!reply::hasResult(r))
                return m.failed();
            if (!reply::succeeded(r)) {
                m.panels_->message(PanelText::ERROR, "升级失败！");
                return;
            }
            if (!m.me_)
                return;
            // The cost is taken off before the level rises, so it is the one of the old level.
            // With 130 experience and a cost of 100, 30 carry over to the next level.
            m.me_->exp -= m.me_->expLevelUp();
            m.me_->level += 1;
            m.applyPoints("levelup", 1);
            try {
                common::SoundCenter::getInstance()->play("sound_levelUp");
            } catch (const std::exception& e) {
                // A missing sound costs the sound only, not the level.
                mkit::CT::trace("sound_levelUp", e.what());
            }
            m.addUser(m.me_);
        },
        [wait](UserModel& m) {
            wait->close();
            m.failed();
        });
}

void UserModel::getTopRank() {
    call(
        RemoteList::updateRank, json::object(),
        [](UserModel& m, const json& r) {
            if (reply::isGarbage(r))
                return m.failed();
            // The old ranking goes only after the reply has proved to be no garbage, so a failed
            // call keeps the last one.
            m.topRankCache_.clear();
            const json& users = reply::member(r, "users");
            if (!users.is_array())
                return;
            for (auto& entry : users) {
                if (!entry.is_object())
                    continue;
                // These records stay out of the registry, so a ranking neither adds users nor
                // overwrites known ones. Their order is that of the reply.
                auto u = std::make_shared<UserVo>();
                mkit::Mapper::fillVariables(*u, entry);
                m.topRankCache_.push_back(u);
            }
            UserDataEvent e(UserDataEvent::TOP_RANK_UPDATE);
            m.dispatch(e);
        },
        [](UserModel& m) { m.failed(); });
}

void UserModel::movePosition(int x, int y) {
    // Moves the point left by half the largest picture width and up by the full largest height:
    // with 100 by 120, the point 300, 400 becomes 250, 280. The 64-bit arithmetic keeps the
    // subtraction from overflowing for an int near its lower limit.
    std::string position = siteText(std::int64_t(x) - Setting::imgMaxWidth / 2,
                                    std::int64_t(y) - Setting::imgMaxHeight);
    call(
        RemoteList::movePosition, json{{"position", position}},
        [position](UserModel& m, const json& r) {
            if (!reply::hasResult(r))
                return m.failed();
            if (reply::succeeded(r) && m.me_) {
                // Uses the very text that was sent, so the player's record and the server agree on
                // the position.
                m.me_->setPosition(position);
                m.addUser(m.me_);
            } else if (!reply::succeeded(r)) {
                m.panels_->message(PanelText::TIP, "移动失败!");
            }
        },
        [](UserModel& m) { m.failed(); });
}

// The new site is written to me_ before the reply is there and taken back if the move does not
// happen.
void UserModel::moveSite(const std::string& site) {
    if (!me_)
        return;
    if (me_->leftCd() > 0) {
        panels_->message(PanelText::TIP, "行动时间尚未冷却完毕...");
        return;
    }
    auto wait = panels_->waiting(PanelText::TIP, PanelText::LOADING);
    std::string previous = me_->site;
    me_->site = site;
    // The player stays where he was unless the server moved him.
    auto stay = [previous, site](UserModel& m) {
        // Goes back only while the player is still on the site this call asked for; if something
        // else has changed it since, that newer value is kept.
        if (m.me_ && m.me_->site == site)
            m.me_->site = previous;
    };
    call(
        RemoteList::moveMap, json{{"site", site}},
        [wait, stay](UserModel& m, const json& r) {
            bool ok = reply::succeeded(r);
            if (!reply::hasResult(r) || (ok && !reply::isSiteContent(reply::member(r, "map")))) {
                stay(m);
                wait->close();
                return m.failed();
            }
            // A refusal shows no message here; only the site goes back and the panel closes.
            if (!ok) {
                stay(m);
                wait->close();
                return;
            }
            // Set before mapUpdate: if the new site's user list holds the player too, addUser
            // copies that record into me_, and the server's cd replaces this one.
            if (m.me_)
                m.me_->cd = clockPlus(Setting::cd);
            if (auto maps = m.mapModel_.lock())
                maps->mapUpdate(r["map"]);
            wait->close();
        },
        [wait, stay](UserModel& m) {
            stay(m);
            wait->close();
            m.failed();
        });
}

} // namespace mygame
