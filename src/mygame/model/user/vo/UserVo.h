#pragma once
// One user as the client knows it: a player or a non-player character.
//
// Records are filled from the server's user records (mkit::Mapper::fillVariables): a number that
// arrives as text is converted, an id that arrives as a number is held as its text, and a member
// that cannot be converted is traced and left at its default. `position` and `hp` are properties:
// writing the position also sets x and y, writing hp also sets hpMax and hpCur.
#include "mkit/data/Fields.h"
#include "mkit/interfaces/IDataFiller.h"

#include <string>

namespace mygame {

class UserVo : public mkit::Fields<UserVo>, public mkit::IDataFiller<UserVo> {
public:
    static constexpr const char* TYPE_PLAYER = "1";
    static constexpr const char* TYPE_NPC = "2";

    // A random light chat colour: every channel lies in 121 to 222.
    UserVo();

    std::string user_id;
    std::string name;
    std::string type;
    std::string monster_type;
    std::string img;
    std::string info;
    int exp = 0;
    int point = 0;
    std::string site;

    const std::string& position() const { return position_; }
    // "x,y": also sets x and y (a part that is not a number gives 0).
    void setPosition(const std::string& position);

    int level = 0;
    int rank = 0;
    int ad = 0;
    int ap = 0;
    int def = 0;
    int dex = 0;

    int hp() const { return hp_; }
    void setHp(int hp);

    int hpMax = 0;
    int hpCur = 0;
    int cd = 0;
    int safeCd = 0;
    int mapPoint = 0;
    int fontColor = 0;
    int x = 0;
    int y = 0;

    // Experience needed to leave the current level (the level table's `exp`); 0 at the cap.
    int expLevelUp() const;
    // Seconds of cool-down and of protection left on the server clock, never below 0.
    int leftCd() const;
    int leftSafeCd() const;
    // "NPC" or "玩家".
    std::string typeName() const;

    // Copies position, cd, rank, exp and safeCd into the target.
    void fillData(UserVo& target) const override;

    static void describe(Table& t);

private:
    std::string position_;
    int hp_ = 0;
};

} // namespace mygame
