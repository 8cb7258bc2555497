#include "BotStats.h"

#include <algorithm>
#include <cmath>

namespace bot {

void BotStats::add(const BotStats& o) {
    requests += o.requests;
    failedRequests += o.failedRequests;
    refused += o.refused;
    unhandled += o.unhandled;
    fights += o.fights;
    chatSent += o.chatSent;
    chatReceived += o.chatReceived;
    chatFailed += o.chatFailed;
    chatBack += o.chatBack;
    bots += o.bots;
    for (auto* part : {&fightLog, &levelUps, &players}) {
        const auto& theirs = part == &fightLog   ? o.fightLog
                             : part == &levelUps ? o.levelUps
                                                 : o.players;
        part->insert(part->end(), theirs.begin(), theirs.end());
    }
    for (auto& [path, ms] : o.latencyMs)
        latencyMs[path].insert(latencyMs[path].end(), ms.begin(), ms.end());
}

nlohmann::json BotStats::toJson() const {
    return {{"requests", requests},
            {"failedRequests", failedRequests},
            {"refused", refused},
            {"unhandled", unhandled},
            {"fights", fights},
            {"chatSent", chatSent},
            {"chatReceived", chatReceived},
            {"chatFailed", chatFailed},
            {"chatBack", chatBack},
            {"bots", bots},
            {"latencyMs", latencyMs},
            {"fightLog", fightLog},
            {"levelUps", levelUps},
            {"players", players}};
}

BotStats BotStats::fromJson(const nlohmann::json& j) {
    BotStats s;
    s.requests = j.at("requests").get<int>();
    s.failedRequests = j.at("failedRequests").get<int>();
    s.refused = j.at("refused").get<int>();
    s.unhandled = j.at("unhandled").get<int>();
    s.fights = j.at("fights").get<int>();
    s.chatSent = j.at("chatSent").get<int>();
    s.chatReceived = j.at("chatReceived").get<int>();
    s.chatFailed = j.at("chatFailed").get<int>();
    s.chatBack = j.at("chatBack").get<int>();
    s.bots = j.at("bots").get<int>();
    s.fightLog = j.at("fightLog");
    s.levelUps = j.at("levelUps");
    s.players = j.at("players");
    s.latencyMs = j.at("latencyMs").get<std::map<std::string, std::vector<double>>>();
    return s;
}

double BotStats::percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    // The values came in by copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(values.size())));
    // For ten values, p 50 gives rank 5, index 4. The clamp lifts rank 0, from p 0, to the
    // smallest value.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<double> BotStats::latenciesExcept(const std::vector<std::string>& paths) const {
    std::vector<double> out;
    for (auto& [path, ms] : latencyMs)
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            out.insert(out.end(), ms.begin(), ms.end());
    // Times are grouped by path, not in the order the calls were made.
    return out;
}

} // namespace bot
