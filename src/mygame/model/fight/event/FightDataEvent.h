#pragma once
// Fight results, on the game module's bus.
#include "mkit/event/MoEvent.h"
#include "mygame/model/fight/vo/FightVo.h"

#include <memory>

namespace mygame {

class FightDataEvent : public mkit::MoEvent {
public:
    // Data `fightVo`: the result.
    static constexpr const char* FIGHT_COMPLETE = "fightComplete";
    // No data: the outcome of the last fight has been applied.
    static constexpr const char* FIGHT_MOVIE_COMPLETE = "fightMovieComplet";

    explicit FightDataEvent(std::string type) : MoEvent(std::move(type)) {}
    FightDataEvent(std::string type, std::shared_ptr<FightVo> fightVo)
        : MoEvent(std::move(type), std::move(fightVo)) {}
    std::shared_ptr<FightVo> fightVo() const {
        auto* f = dataIf<std::shared_ptr<FightVo>>();
        return f ? *f : nullptr;
    }
};

} // namespace mygame
