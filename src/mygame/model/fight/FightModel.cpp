/*
 * Runs a challenge in two stages. fight checks the cool-down and the target's protection, then
 * sends the call; onReply turns a refusal into text, or caches the result and announces it with
 * FIGHT_COMPLETE. Ranks, experience and gold wait until fightMovieEnded, which reads that cached
 * result and ends with FIGHT_MOVIE_COMPLETE. The result stays cached afterwards, so
 * fightMovieEnded is to be called once per fight, after a successful reply.
 */
#include "mygame/model/fight/FightModel.h"

#include "engine/core/WeakCall.h"
#include "mygame/Setting.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/ResultCode.h"
#include "mygame/model/SiteText.h"
#include "mygame/model/chat/ChatMarkup.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/net/RemoteList.h"

#include <stdexcept>

namespace mygame {

using nlohmann::json;

namespace {
const char* const RED = "#FF4D4D";

std::string named(const UserVo& u) {
    return chatmarkup::notice(u.typeName() + " " + u.name, RED);
}
} // namespace

void FightModel::inject(engine::app::Injector& in) {
    remote_ = in.get<IRemote>();
    userModel_ = in.get<UserModel>();
    chatModel_ = in.get<ChatModel>();
    bus_ = in.get<engine::EventDispatcher>();
    panels_ = in.get<IMessagePanels>();
}

// Fills the same five parts as inject, for use without an injector.
void FightModel::setParts(std::shared_ptr<IRemote> remote, std::shared_ptr<UserModel> userModel,
                          std::shared_ptr<ChatModel> chatModel,
                          std::shared_ptr<engine::EventDispatcher> bus,
                          std::shared_ptr<IMessagePanels> panels) {
    remote_ = std::move(remote);
    userModel_ = std::move(userModel);
    chatModel_ = std::move(chatModel);
    bus_ = std::move(bus);
    panels_ = std::move(panels);
}

void FightModel::dispatch(engine::Event& e) {
    if (bus_)
        bus_->dispatchEvent(e);
}

void FightModel::failed() {
    panels_->message(PanelText::TIP, PanelText::NETWORK_FAILED);
}

void FightModel::chat(const std::string& line) {
    if (chatModel_)
        chatModel_->send(line);
}

std::string FightModel::failureText(int s) {
    switch (s) {
    case code::monsterBeaten:
        return "发起挑战失败，该NPC可能已经被其他玩家击倒。";
    case code::targetLeft:
        return "发起挑战失败，目标已离开地图。";
    case code::targetProtected:
        return "发起挑战失败，该玩家正处于保护时间中。";
    case code::coolingDown:
        return "发起挑战失败，行动时间未冷却。";
    // Codes without a text of their own show their number: -10 ends the line in "-10".
    default:
        return "发起挑战失败，" + std::to_string(s);
    }
}

void FightModel::fight(const std::shared_ptr<UserVo>& target) {
    if (!target || !userModel_)
        return;
    // Set before the checks below, so a challenge refused on the spot still replaces the previous
    // target.
    fightTargetVoCache = target;
    auto me = userModel_->me();
    if (!me)
        return;
    if (me->leftCd() > 0) {
        panels_->message(PanelText::TIP, "行动时间尚未冷却完毕...");
        return;
    }
    if (int left = target->leftSafeCd(); left > 0) {
        panels_->message(PanelText::TIP,
                         "该玩家正处于保护时间中，剩余" + std::to_string(left) + "秒。");
        return;
    }
    // Checked before the waiting panel opens, so the throw leaves no panel behind.
    if (!remote_)
        throw std::logic_error("FightModel has no remote interface");
    auto wait = panels_->waiting(PanelText::TIP, PanelText::LOADING);
    // The reply may come after this model is gone, so it is held only weakly. That needs a model
    // owned by a shared_ptr. The lambdas own the waiting panel, which therefore closes either way.
    auto onReply = engine::weakCall(weak_from_this(), &FightModel::onReply);
    auto failed = engine::weakCall(weak_from_this(), &FightModel::failed);
    remote_->send(
        RemoteList::fight, json{{"user_id", target->user_id}},
        [wait, target, onReply](const json& r) {
            wait->close();
            onReply(r, target);
        },
        [wait, failed](const std::string&) {
            wait->close();
            failed();
        });
}

void FightModel::onReply(const json& r, const std::shared_ptr<UserVo>& target) {
    bool ok = reply::succeeded(r);
    // A refusal needs only a readable `s`; a success needs both fighters and the turns as well. So
    // -4 alone goes on to the refusal text, while 1 without `record` counts as a failed call.
    if (!reply::hasResult(r) || (ok && (!reply::isUserRecord(reply::member(r, "userA")) ||
                                        !reply::isUserRecord(reply::member(r, "userB")) ||
                                        !reply::isFightTurnList(reply::member(r, "record")))))
        return failed();
    if (!ok) {
        int s = reply::integer(r, "s");
        // In both cases the target is no longer on the map, so listeners are told to drop it.
        if (s == code::monsterBeaten || s == code::targetLeft) {
            UserDataEvent e(UserDataEvent::USER_REMOVE, target);
            dispatch(e);
        } else if (s == code::targetProtected) {
            // Stored as the server sends it, without clockPlus; a missing value becomes 0.
            target->safeCd = reply::integer(r, "safeCd");
        }
        std::string text = failureText(s);
        chat(text);
        panels_->message(PanelText::TIP, text);
        return;
    }
    auto me = userModel_->me();
    if (me)
        me->cd = clockPlus(Setting::cd);
    auto result = std::make_shared<FightVo>();
    result->importData(r);
    // Cached before the event goes out, so a listener that looks at fightVoCache finds this fight.
    fightVoCache = result;
    FightDataEvent e(FightDataEvent::FIGHT_COMPLETE, result);
    dispatch(e);
    const auto& lose = result->userLose();
    // Protects another beaten player while the playback still runs; fightMovieEnded sets the time
    // afresh. With safeCd 60, a reply at clock 1000 gives 1061, and closing the playback at 1010
    // gives 1070.
    if (lose && (!me || lose->user_id != me->user_id) && lose->type == UserVo::TYPE_PLAYER)
        if (auto stored = userModel_->getUserById(lose->user_id))
            stored->safeCd = clockPlus(std::int64_t(Setting::safeCd) + 1);
}

void FightModel::fightMovieEnded() {
    if (!fightVoCache || !userModel_ || !fightVoCache->userWin() || !fightVoCache->userLose())
        return;
    const FightVo& f = *fightVoCache;
    // The registry's records; a fighter the client no longer knows counts with the result's.
    auto win = userModel_->getUserById(f.userWin()->user_id);
    if (!win)
        win = f.userWin();
    auto lose = userModel_->getUserById(f.userLose()->user_id);
    if (!lose)
        lose = f.userLose();
    auto me = userModel_->me();
    bool rankChanged = false;
    bool npcBeaten = false;
    if (lose->type == UserVo::TYPE_PLAYER) {
        // A smaller number is the better rank. A winner ranked 8 who beats rank 3 swaps with him;
        // a winner already ahead keeps his place.
        if (win->rank > lose->rank) {
            std::swap(win->rank, lose->rank);
            rankChanged = true;
        }
        // levelUp works as a flag here: any value but 0 adds exactly one level.
        if (f.levelUp != 0)
            win->level += 1;
        if (!me || lose->user_id != me->user_id)
            lose->safeCd = clockPlus(Setting::safeCd);
    } else if (lose->type == UserVo::TYPE_NPC) {
        userModel_->removeUser(lose);
        npcBeaten = true;
        // Only an opponent of at least the winner's level pays: at level 5, beating a level 5
        // earns gold and a level 4 none.
        if (lose->level >= win->level) {
            win->mapPoint += Setting::fightWinEarn;
            chat(chatmarkup::notice("击倒了高等级野怪，获得了 " +
                                        std::to_string(Setting::fightWinEarn) + " 金币！",
                                    "#ffdd00", true));
        }
    }
    win->exp += f.exp;
    userModel_->addUser(win);
    // A beaten non-player character has left the site; it does not come back into the registry.
    if (!npcBeaten)
        userModel_->addUser(lose);
    // Without a known own player this is false, and the lines for a lost challenge are written.
    bool iWon = me && win->user_id == me->user_id;
    if (iWon) {
        chat(">>挑战 " + named(*lose) + " 成功! 获得经验值:" + std::to_string(f.exp));
        // Goes through the server so that every player reads it. The swap is already done, so the
        // rank shown is the new one.
        if (rankChanged && chatModel_)
            chatModel_->sendToServer(chatmarkup::notice(
                win->name + " 击败了 " + lose->name + " 排名上升到了 " + std::to_string(win->rank),
                std::nullopt, true));
    } else {
        chat(">>挑战 " + named(*win) + " 失败...");
        if (f.levelUp != 0)
            chat(named(*win) + " 好像变得更强了!");
        if (rankChanged && chatModel_)
            chatModel_->sendToServer(chatmarkup::notice(lose->name + " 挑战 " + win->name +
                                                            " 失败,排名下降到了 " +
                                                            std::to_string(lose->rank),
                                                        std::nullopt, true));
    }
    // Sent last, so listeners read the final ranks, levels and experience.
    FightDataEvent done(FightDataEvent::FIGHT_MOVIE_COMPLETE);
    dispatch(done);
}

} // namespace mygame
