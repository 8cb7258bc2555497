#include "Bot.h"

#include "BotBoot.h"
#include "BotPanels.h"
#include "TimedRemote.h"
#include "WorldAddress.h"
#include "common/center/PopCenter.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/model/user/event/UserDataEvent.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>

namespace bot {
namespace {

// The sites next to "x,y" (left, right, up, down).
std::vector<std::string> neighbours(const std::string& site) {
    int x = 0, y = 0;
    char comma = 0;
    std::istringstream in(site);
    // A site that does not begin with two integers and a comma has no neighbours, so the caller
    // finds nowhere to go.
    if (!(in >> x >> comma >> y) || comma != ',')
        return {};
    // "3,4" gives "2,4", "4,4", "3,3" and "3,5"; sites off the map are not filtered here.
    return {std::to_string(x - 1) + "," + std::to_string(y),
            std::to_string(x + 1) + "," + std::to_string(y),
            std::to_string(x) + "," + std::to_string(y - 1),
            std::to_string(x) + "," + std::to_string(y + 1)};
}

} // namespace

void Bot::say(const std::string& line) {
    std::fprintf(out_, "bot %d %s: %s\n", c_.index, c_.name.c_str(), line.c_str());
    // Flushed per line, so a reader of a pipe or file sees each one at once.
    std::fflush(out_);
}

// Only prints; a caller that has a counter for the failure raises it itself.
void Bot::fail(const std::string& line) {
    say("FAILED " + line);
}

// Counts as well as prints, so callers must not raise the counter again.
void Bot::unhandled(const std::string& line) {
    ++stats_.unhandled;
    say("UNHANDLED " + line);
}

// One run: the booted game's parts as the bot drives them, and what the bot does with them.
struct Bot::Session {
    Bot& bot;
    const BotConfig& c;
    BotStats& stats;
    engine::Loop& loop;
    std::mt19937 rnd;
    std::shared_ptr<mygame::UserModel> users;
    std::shared_ptr<mygame::MapModel> maps;
    std::shared_ptr<mygame::FightModel> fights;
    std::shared_ptr<mygame::ChatModel> chat;
    std::shared_ptr<engine::EventDispatcher> bus;
    std::shared_ptr<TimedRemote> remote;
    std::shared_ptr<BotPanels> panels;
    bool chatUp = false, chatDown = false;
    std::string myLine;
    int lineNo = 0;
    int registered = 0; // 1 accepted, -1 refused
    engine::EventDispatcher::Listener onChat{[this](engine::Event& e) { chatHeard(e); }};
    engine::EventDispatcher::Listener onRegister{[this](engine::Event& e) {
        auto r = static_cast<mygame::UserDataEvent&>(e).result();
        registered = r.is_object() && r.value("s", 0) > 0 ? 1 : -1;
    }};

    Session(Bot& b, engine::Loop& l, mygame::GameModule& game)
        : bot(b), c(b.c_), stats(b.stats_), loop(l), rnd(b.c_.seed), myLine("[" + c.name + "]") {
        wire(game);
    }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }

    // The models over a remote that times each call and panels that report what they show.
    void wire(mygame::GameModule& game) {
        auto& in = *game.context()->injector();
        users = in.get<mygame::UserModel>();
        maps = in.get<mygame::MapModel>();
        fights = in.get<mygame::FightModel>();
        chat = in.get<mygame::ChatModel>();
        bus = game.context()->eventDispatcher();
        remote = std::make_shared<TimedRemote>(in.get<mygame::IRemote>());
        panels = std::make_shared<BotPanels>(in.get<mygame::IMessagePanels>());
        users->setParts(remote, maps, bus, panels);
        maps->setParts(remote, users, chat, bus, panels);
        fights->setParts(remote, users, chat, bus, panels);
        remote->onDone = [this](const TimedRemote::Done& d) {
            ++stats.requests;
            stats.latencyMs[d.path].push_back(d.ms);
            if (d.failed) {
                ++stats.failedRequests;
                bot.fail(d.path + ": " + d.error);
            }
        };
        panels->onMessage = [this](const std::string& title, const std::string& text) {
            if (text == mygame::PanelText::NETWORK_FAILED)
                return; // the failed call is reported with its path
            ++stats.refused;
            bot.say("the game says " + title + ": " + text);
        };
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG, onChat);
        bus->addEventListener(mygame::UserDataEvent::REGISTER_COMPLETE, onRegister);
    }

    void chatHeard(engine::Event& e) {
        auto msg = static_cast<mygame::ControllPanelEvent&>(e).msg();
        if (msg.find(mygame::ChatModel::CONNECTED) != std::string::npos)
            chatUp = true;
        else if (msg == mygame::ChatModel::RECONNECTED) {
            // The chat model made the connection again by itself, as the game's client does.
            chatDown = false;
            ++stats.chatBack;
            bot.say("chat: back");
        } else if (msg.find(mygame::ChatModel::FAILED) != std::string::npos ||
                   msg.find(mygame::ChatModel::CLOSED) != std::string::npos ||
                   msg.find(mygame::ChatModel::SECURITY) != std::string::npos) {
            chatDown = true;
            ++stats.chatFailed;
            bot.fail("chat: " + msg);
        } else
            ++stats.chatReceived;
    }

    // Waits until every call is answered; the call centre's own time-out ends a call first.
    void settle(const char* what) {
        if (!loop.waitUntil([&] { return remote->inFlight() == 0; }, 20000))
            bot.unhandled(std::string(what) + ": no answer nor time-out within 20 s");
        common::PopCenter::getInstance()->closeAll(true);
    }
    void pause(double ms) {
        loop.waitUntil([] { return false; }, ms);
    }

    // Registers (or finds the name taken), logs in and looks at the site; false when it could
    // not log in.
    bool logIn() {
        users->regist(c.name, c.password,
                      c.pics + "players/hero" + (c.index % 12 < 9 ? "0" : "") +
                          std::to_string(c.index % 12 + 1) + ".png",
                      "a bot of the load trial");
        settle("register");
        bot.say(registered > 0 ? "registered" : "could not register (the name may exist); logs in");
        users->login(c.name, c.password);
        settle("login");
        auto me = users->me();
        if (!me) {
            bot.unhandled("could not log in");
            return false;
        }
        bot.say("logged in at site " + me->site + ", level " + std::to_string(me->level) +
                ", rank " + std::to_string(me->rank));
        maps->getDataFromServer();
        settle("map/get");
        return true;
    }

    // A player greets the room on arrival; later lines are one action among the others, so a
    // short run would otherwise often say nothing at all.
    void joinChat() {
        chat->startConnecting();
        loop.waitUntil([&] { return chatUp || chatDown; }, 5000);
        if (!chatUp && !chatDown)
            bot.fail("chat: no connection within 5 s");
        if (chatUp && !chatDown)
            chatLine();
    }

    void chatLine() {
        chat->sendToServer(myLine + " hello " + std::to_string(++lineNo));
        ++stats.chatSent;
        bot.say("chats");
    }

    // Until the time is up: one action, then a pause as a player would make (none after an
    // action that could not be taken).
    void play() {
        using Clock = std::chrono::steady_clock;
        auto end =
            Clock::now() + std::chrono::milliseconds(static_cast<long long>(c.seconds * 1000));
        while (Clock::now() < end) {
            if (act())
                pause(std::uniform_real_distribution<double>(0.5, 1.5)(rnd) * c.thinkMs);
        }
        // The last lines of the others still on their way.
        pause(200);
    }

    // One action picked at random; false when the picked one could not be taken now.
    bool act() {
        auto me = users->me();
        int pick = uniform(0, 99);
        if (pick < 25)
            walk();
        else if (pick < 40)
            lookAround(*me);
        else if (pick < 50)
            return changeSite(*me);
        else if (pick < 70)
            return fight(me);
        else if (pick < 78)
            grow(*me);
        else if (pick < 85) {
            users->getTopRank();
            settle("getTopRank");
            bot.say("looks at the ranking");
        } else if (pick < 90) {
            maps->refreshMap();
            settle("refreshMap");
            bot.say("looks at the world map: " + std::to_string(maps->getMapNum()) + " maps");
        } else if (chatUp && !chatDown)
            chatLine();
        return true;
    }

    void walk() {
        int x = uniform(150, 850), y = uniform(250, 600);
        users->movePosition(x, y);
        settle("movePosition");
        bot.say("walks to " + std::to_string(x) + "," + std::to_string(y));
    }

    void lookAround(const mygame::UserVo& me) {
        maps->getDataFromServer();
        settle("map/get");
        bot.say("looks at site " + me.site + ": " +
                std::to_string(users->getUsersBySite(me.site).size()) + " characters");
    }

    bool changeSite(const mygame::UserVo& me) {
        std::vector<std::string> near;
        for (auto& s : neighbours(me.site))
            if (maps->hasSite(s))
                near.push_back(s);
        if (near.empty() || me.leftCd() > 0)
            return false;
        std::string to = near[uniform(0, int(near.size()) - 1)];
        users->moveSite(to);
        settle("moveSite");
        bot.say("goes to site " + to + (users->me()->site == to ? "" : " (stays)"));
        return true;
    }

    // A fight against someone else on the site, played to its outcome.
    bool fight(const std::shared_ptr<mygame::UserVo>& me) {
        if (me->leftCd() > 0)
            return false;
        std::vector<std::shared_ptr<mygame::UserVo>> foes;
        for (auto& u : users->getUsersBySite(me->site))
            if (u->user_id != me->user_id)
                foes.push_back(u);
        if (foes.empty())
            return false;
        auto foe = foes[uniform(0, int(foes.size()) - 1)];
        fights->fightVoCache.reset();
        fights->fight(foe);
        settle("fight");
        if (auto f = fights->fightVoCache) {
            ++stats.fights;
            stats.fightLog.push_back({{"userA", me->user_id},
                                      {"userB", foe->user_id},
                                      {"winner", f->winner},
                                      {"exp", f->exp},
                                      {"npc", foe->type == mygame::UserVo::TYPE_NPC}});
            fights->fightMovieEnded();
            bot.say("fights " + foe->name + ": " + (f->winner == me->user_id ? "wins" : "loses") +
                    ", now rank " + std::to_string(users->me()->rank));
        }
        return true;
    }

    // Spends the points at random, or levels up when the experience is there.
    void grow(const mygame::UserVo& me) {
        if (me.point > 0) {
            mygame::UserModel::PointRequest p;
            for (int i = 0; i < me.point; ++i) {
                int* slot[] = {&p.ad, &p.ap, &p.def, &p.dex};
                ++*slot[uniform(0, 3)];
            }
            p.usedPoint = me.point;
            users->addPoint(p);
            settle("addPoint");
            bot.say("spends " + std::to_string(p.usedPoint) + " points");
        } else if (me.expLevelUp() > 0 && me.exp >= me.expLevelUp()) {
            int need = me.expLevelUp(), level = me.level;
            users->levelUp();
            settle("levelUp");
            if (users->me()->level == level + 1)
                stats.levelUps.push_back({{"user_id", me.user_id}, {"need", need}});
            bot.say("levels up to " + std::to_string(users->me()->level));
        }
    }

    void finish() {
        if (auto last = users->me())
            stats.players.push_back(
                {{"user_id", last->user_id}, {"name", last->name}, {"gold", last->mapPoint}});
        bus->removeEventListener(mygame::ControllPanelEvent::SEND_MSG, onChat);
        bus->removeEventListener(mygame::UserDataEvent::REGISTER_COMPLETE, onRegister);
    }
};

BotStats Bot::run() {
    stats_ = {};
    stats_.bots = 1;
    try {
        // An exception that escapes a handler is caught by the loop and logged: the game did not
        // handle it. Other errors are the game's own traces.
        auto previousSink = engine::setLogSink([this](engine::LogLevel level, std::string_view m) {
            if (level != engine::LogLevel::Error)
                return;
            std::string text(m);
            if (text.rfind("error while handling", 0) == 0)
                unhandled(text);
            else
                say("error trace: " + text);
        });

        engine::Mixer::forceNull(true);
        engine::Loop loop(engine::Loop::Time::Real);
        auto platform = std::make_shared<engine::headless::HeadlessPlatform>();
        engine::Platform::install(platform);
        auto stage = engine::make<engine::Stage>(1000, 650);
        auto booted = bootClient(stage, c_.base, 120000);
        auto game = booted.game;
        if (!game) {
            unhandled("the client did not boot from " + c_.base + ": " + booted.failure);
            engine::setLogSink(previousSink);
            return stats_;
        }
        // This world's addresses instead of the deployment's.
        pointClientAt(*game, c_.server, c_.pics, c_.chatHost, c_.chatPort);

        Session s(*this, loop, *game);
        if (s.logIn()) {
            s.joinChat();
            s.play();
            s.finish();
        }
        engine::setLogSink(previousSink);
    } catch (const std::exception& e) {
        unhandled(std::string("stopped by ") + e.what());
    }
    return stats_;
}

} // namespace bot
