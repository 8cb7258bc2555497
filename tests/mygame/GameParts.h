#pragma once
// What the model tests share: the shipped static tables, a remote whose replies the test writes,
// a look at the message panels the pop-up centre shows, and a bus that remembers what it carried.
#include "common/manager/resource/RM.h"
#include "common/net/resource/ResourceVo.h"
#include "engine/event/EventDispatcher.h"
#include "engine/loader/Decode.h"
#include "mkit/data/Mapper.h"
#include "mkit/driver/ClockDriver.h"
#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/SecondDriver.h"
#include "mygame/Setting.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/net/IRemote.h"
#include "mygame/net/ServerSettings.h"
#include "mygame/ui/panel/PopPanels.h"
#include "mygame/ui/panel/YesView.h"
#include "tests/mygame/PanelSkin.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

using nlohmann::json;

#ifndef VARNOK_SOURCE_DIR
#define VARNOK_SOURCE_DIR "."
#endif

// The shipped level and point tables, as the start-up group files them.
inline void loadTables() {
    for (auto [id, file] : {std::pair{"levelInfo", "level_static_table.csv"},
                            std::pair{"pointInfo", "point_static_table.csv"}}) {
        std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/assets/" + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto r = std::make_shared<common::ResourceVo>();
        r->id = id;
        r->src = file;
        r->type = "csv";
        r->setData(engine::decodeText(bytes.str()));
        common::RM::getInstance()->add(r);
    }
}

// The calls the models made, answered or failed by the test in the order they were made.
struct ScriptedRemote : mygame::IRemote {
    struct Call {
        std::string path;
        json data;
        Complete complete;
        Failure failure;
    };
    std::deque<Call> pending;
    std::vector<Call> sent;

    using IRemote::send;
    void send(const std::string& path, std::shared_ptr<json> data, Complete onComplete,
              Failure onError) override {
        Call c{path, data ? *data : json::object(), std::move(onComplete), std::move(onError)};
        sent.push_back(c);
        pending.push_back(std::move(c));
    }
    void answer(const json& reply) {
        ASSERT_FALSE(pending.empty()) << "no call is waiting for " << reply.dump();
        Call c = std::move(pending.front());
        pending.pop_front();
        c.complete(reply);
    }
    void fail() {
        ASSERT_FALSE(pending.empty());
        Call c = std::move(pending.front());
        pending.pop_front();
        c.failure("refused");
    }
};

// What the pop-up centre shows: the message panels (YesViews), lowest first.
struct ShownPanels {
    static std::vector<std::shared_ptr<mygame::YesView>> views() {
        std::vector<std::shared_ptr<mygame::YesView>> out;
        for (auto& p : common::PopCenter::getInstance()->panels())
            if (auto v = std::dynamic_pointer_cast<mygame::YesView>(p))
                out.push_back(v);
        return out;
    }
    std::size_t count() const { return views().size(); }
    // Waiting panels: the ones without button.
    int openWaiting() const {
        int n = 0;
        for (auto& v : views())
            n += v->closeble() ? 0 : 1;
        return n;
    }
    // "title/text" of the topmost panel.
    std::string last() const {
        auto all = views();
        if (all.empty())
            return "";
        return all.back()->ui->text_title->text() + "/" + all.back()->ui->text_content->text();
    }
};

// A bus that remembers the type of every model event and every local chat line.
struct RecordingBus {
    std::shared_ptr<engine::EventDispatcher> bus = std::make_shared<engine::EventDispatcher>();
    std::vector<std::string> events;
    std::vector<std::string> chat;
    std::vector<std::shared_ptr<engine::EventDispatcher::Listener>> listeners;

    void watch(std::initializer_list<const char*> types) {
        for (const char* t : types) {
            auto l = std::make_shared<engine::EventDispatcher::Listener>(
                [this](engine::Event& e) { events.push_back(e.type()); });
            bus->addEventListener(t, *l);
            listeners.push_back(l);
        }
        auto l = std::make_shared<engine::EventDispatcher::Listener>([this](engine::Event& e) {
            if (auto* m = dynamic_cast<mygame::ControllPanelEvent*>(&e))
                chat.push_back(m->msg());
        });
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG, *l);
        listeners.push_back(l);
    }
};

// The three models of one game module, wired to a scripted remote and recording panels.
struct Models {
    std::shared_ptr<ScriptedRemote> remote = std::make_shared<ScriptedRemote>();
    std::shared_ptr<ShownPanels> panels = std::make_shared<ShownPanels>();
    std::shared_ptr<mygame::IMessagePanels> pop = std::make_shared<mygame::PopPanels>();
    RecordingBus events;
    std::shared_ptr<mygame::ChatModel> chat = std::make_shared<mygame::ChatModel>();
    std::shared_ptr<mygame::UserModel> users = std::make_shared<mygame::UserModel>();
    std::shared_ptr<mygame::MapModel> maps = std::make_shared<mygame::MapModel>();
    std::shared_ptr<mygame::FightModel> fights = std::make_shared<mygame::FightModel>();

    Models() {
        chat->setEventDispatcher(events.bus);
        users->setParts(remote, maps, events.bus, pop);
        maps->setParts(remote, users, chat, events.bus, pop);
        fights->setParts(remote, users, chat, events.bus, pop);
    }
};

// A user record as the server writes it.
inline json userRecord(const std::string& id, const std::string& name, json extra = {}) {
    json u = {{"user_id", id},  {"name", name},  {"type", "1"},
              {"img", "p.png"}, {"info", "hi"},  {"exp", 0},
              {"point", 0},     {"site", "0,0"}, {"position", "10,20"},
              {"level", 1},     {"rank", 1},     {"ad", 5},
              {"ap", 5},        {"def", 5},      {"dex", 5},
              {"hp", 100},      {"cd", 0},       {"safeCd", 0},
              {"mapPoint", 10}};
    if (extra.is_object())
        for (auto& [k, v] : extra.items())
            u[k] = v;
    return u;
}

inline json loginReply(json user, json maps = json::array(), int timestamp = 1000) {
    return {{"s", 1},
            {"cd", 30},
            {"safeCd", 40},
            {"levelUpPoint", 5},
            {"mapCreateCost", 7},
            {"fightWinEarn", 2},
            {"timestamp", timestamp},
            {"maps", maps},
            {"user", user}};
}

template <class T> void drop() {
    if (auto d = mkit::Singleton::getInstance<T>())
        d->destory();
}

// Settings and clock as they are before any log-in; the time drivers belong to one loop.
inline void resetGameState() {
    mygame::Setting::mapCreateCost = 5;
    mygame::Setting::fightWinEarn = 1;
    mygame::Setting::levelUpPoint = 4;
    mygame::Setting::cd = 60;
    mygame::Setting::safeCd = 60;
    drop<mkit::ClockDriver>();
    drop<mkit::SecondDriver>();
    drop<mkit::EnterFrameDriver>();
}

} // namespace gametest
