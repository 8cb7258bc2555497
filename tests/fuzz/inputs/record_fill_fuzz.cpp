// Fuzz target of the filling of records from a decoded reply: any bytes are decoded as the client
// decodes a server reply, and every record the models fill from such a reply (the player, the
// users of a site, the site itself, the map summaries, a fight with its two fighters) is filled
// from whatever the members hold, after the same checks the models make; a member of the wrong
// kind is skipped, nothing throws.
#include "mkit/MkitSetting.h"
#include "mkit/data/Mapper.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/fight/vo/FightVo.h"
#include "mygame/model/map/vo/MapVo.h"
#include "mygame/model/user/vo/UserVo.h"
#include "mynet/controller/ReplyDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

using namespace mygame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mkit::MkitSetting::traceMode = false;
    const nlohmann::json r =
        mynet::decodeReply(std::string_view(reinterpret_cast<const char*>(data), size)).value;
    // Every object of the reply, the reply itself included, as a user and as a site.
    auto fillAll = [](const nlohmann::json& v) {
        if (!v.is_object())
            return;
        UserVo u;
        mkit::Mapper::fillVariables(u, v);
        u.setPosition(u.position());
        MapVo m;
        mkit::Mapper::fillVariables(m, v);
    };
    fillAll(r);
    for (const char* key : {"user", "map", "userA", "userB"})
        fillAll(reply::member(r, key));
    for (const char* list : {"userList", "users", "maps"}) {
        const nlohmann::json& entries = reply::member(r, list);
        if (!entries.is_array())
            continue;
        for (const auto& entry : entries) {
            if (reply::isUserRecord(entry)) {
                UserVo u;
                mkit::Mapper::fillVariables(u, entry);
            }
            if (entry.is_object())
                (void)MapVo::fromSummary(entry);
        }
    }
    if (reply::hasResult(r) && reply::succeeded(r) &&
        reply::isUserRecord(reply::member(r, "userA")) &&
        reply::isUserRecord(reply::member(r, "userB")) && reply::member(r, "record").is_array()) {
        FightVo fight;
        fight.importData(r);
        (void)fight.userWin();
        (void)fight.userLose();
    }
    return 0;
}
