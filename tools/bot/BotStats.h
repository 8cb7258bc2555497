#pragma once
// What one bot did, as counts and call times, and the sum over all bots. A bot process sends its
// record to the runner as one JSON line.
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace bot {

struct BotStats {
    int requests = 0;
    int failedRequests = 0;
    int refused = 0;   // messages the game showed the player (a cool-down, too little gold, ...)
    int unhandled = 0; // errors the game did not handle: exceptions, a stuck call, no log-in
    int fights = 0;
    int chatSent = 0;
    int chatReceived = 0;
    int chatFailed = 0; // the connection failed or was closed by the relay
    int chatBack = 0;   // and was made again
    int bots = 0;
    std::map<std::string, std::vector<double>> latencyMs; // by endpoint path
    // For the database checks after a run: every fight a bot started and saw the outcome of
    // (`userA`, `userB`, `winner`, `exp`, `npc`), every level it bought (`user_id`, `need`), and
    // each bot's player as its client last knew it (`user_id`, `name`, `gold`).
    nlohmann::json fightLog = nlohmann::json::array();
    nlohmann::json levelUps = nlohmann::json::array();
    nlohmann::json players = nlohmann::json::array();

    void add(const BotStats& other);
    nlohmann::json toJson() const;
    // Throws nlohmann::json::exception when a member is missing or of the wrong type.
    static BotStats fromJson(const nlohmann::json& j);

    // The p-th percentile (0..100, nearest rank) of the values; 0 for none.
    static double percentile(std::vector<double> values, double p);
    // Every call time but those of the paths listed.
    std::vector<double> latenciesExcept(const std::vector<std::string>& paths) const;
};

} // namespace bot
