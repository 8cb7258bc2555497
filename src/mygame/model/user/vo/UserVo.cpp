/*
 * Turns server records into user objects and derives values from them. describe() builds the field
 * table through which a filler reads and writes members by name; position and hp go through
 * setters there, so their dependent members follow. The cool-down getters compare stored times
 * with the server clock on each call, and expLevelUp() looks up the level table each time, so none
 * of these results is cached.
 */
#include "mygame/model/user/vo/UserVo.h"

#include "common/manager/data/DM.h"
#include "mkit/driver/ClockDriver.h"
#include "mygame/model/SiteText.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace mygame {
namespace {
// Both ends are included: 121 + 0 = 121 up to 121 + 101 = 222. The generator is seeded once and
// shared by all users.
int randomChannel() {
    static std::mt19937 random{std::random_device{}()};
    return 121 + std::uniform_int_distribution<int>(0, 101)(random);
}

// Adds a field backed by accessors instead of a plain member. The void pointer must point to a
// UserVo, since the casts are unchecked. A null value skips the setter, so the member keeps what
// it had.
template <class Get, class Set>
void property(UserVo::Table& t, const char* name, const char* type, Get get, Set set) {
    mkit::FieldInfo f;
    f.name = name;
    f.type = type;
    f.get = [get](const void* o) { return nlohmann::json(get(*static_cast<const UserVo*>(o))); };
    f.set = [set](void* o, const nlohmann::json& v) {
        if (!v.is_null())
            set(*static_cast<UserVo*>(o), v);
    };
    t.fields.push_back(std::move(f));
}
} // namespace

UserVo::UserVo() {
    // Packs red, green and blue into one number: 200, 150 and 121 give 0xC89679.
    fontColor = randomChannel() << 16 | randomChannel() << 8 | randomChannel();
}

void UserVo::setPosition(const std::string& position) {
    position_ = position;
    auto [px, py] = parseSite(position);
    x = px;
    y = py;
}

void UserVo::setHp(int hp) {
    hp_ = hp;
    hpMax = hp;
    hpCur = hp;
}

int UserVo::expLevelUp() const {
    nlohmann::json row = common::DM::get("levelInfo", level);
    // A level without a row, or a row without exp, gives 0.
    if (!row.is_object() || !row.contains("exp"))
        return 0;
    double need = mkit::detail::toNumber(row["exp"]);
    // Converting NaN or infinity to int is undefined, so such a value becomes 0.
    return std::isfinite(need) ? static_cast<int>(need) : 0;
}

int UserVo::leftCd() const {
    // cd is a point in time, not a duration: cd 1000 at clock 940 leaves 60, at clock 1010 it
    // leaves 0.
    return std::max(0, cd - serverClock());
}

int UserVo::leftSafeCd() const {
    return std::max(0, safeCd - serverClock());
}

std::string UserVo::typeName() const {
    return type == TYPE_NPC ? "NPC" : "玩家";
}

void UserVo::fillData(UserVo& target) const {
    // Goes through the setter so that the target's x and y match the copied text.
    target.setPosition(position_);
    target.cd = cd;
    target.rank = rank;
    target.exp = exp;
    target.safeCd = safeCd;
}

void UserVo::describe(Table& t) {
    MKIT_FIELD(t, UserVo, user_id);
    MKIT_FIELD(t, UserVo, name);
    MKIT_FIELD(t, UserVo, type);
    MKIT_FIELD(t, UserVo, monster_type);
    MKIT_FIELD(t, UserVo, img);
    MKIT_FIELD(t, UserVo, info);
    MKIT_FIELD(t, UserVo, exp);
    MKIT_FIELD(t, UserVo, point);
    MKIT_FIELD(t, UserVo, site);
    property(
        t, "position", "String", [](const UserVo& u) { return u.position(); },
        [](UserVo& u, const nlohmann::json& v) {
            std::string text;
            mkit::detail::assign(text, v);
            u.setPosition(text);
        });
    MKIT_FIELD(t, UserVo, level);
    MKIT_FIELD(t, UserVo, rank);
    MKIT_FIELD(t, UserVo, ad);
    MKIT_FIELD(t, UserVo, ap);
    MKIT_FIELD(t, UserVo, def);
    MKIT_FIELD(t, UserVo, dex);
    property(
        t, "hp", "int", [](const UserVo& u) { return u.hp(); },
        [](UserVo& u, const nlohmann::json& v) {
            int hp = 0;
            mkit::detail::assign(hp, v);
            u.setHp(hp);
        });
    MKIT_FIELD(t, UserVo, hpMax);
    MKIT_FIELD(t, UserVo, hpCur);
    MKIT_FIELD(t, UserVo, cd);
    MKIT_FIELD(t, UserVo, safeCd);
    MKIT_FIELD(t, UserVo, mapPoint);
    MKIT_FIELD(t, UserVo, fontColor);
    MKIT_FIELD(t, UserVo, x);
    MKIT_FIELD(t, UserVo, y);
}

} // namespace mygame
