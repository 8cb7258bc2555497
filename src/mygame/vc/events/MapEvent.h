#pragma once
// The ground asks for the map creation panel of a free site. Data `site`: the site's x,y text.
#include "mkit/event/MoEvent.h"

#include <string>

namespace mygame {

class MapEvent : public mkit::MoEvent {
public:
    static constexpr const char* START_CREATE_MAP = "startCreateMap";

    MapEvent(std::string type, std::string site) : MoEvent(std::move(type), std::move(site)) {}
    std::string site() const {
        auto* s = dataIf<std::string>();
        return s ? *s : std::string();
    }
};

} // namespace mygame
