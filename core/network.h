// The leaderboard server as the screens see it. Requests go out through sendData, which the start-up
// connects to the server's client (net/); until then, and in tests without one, they go nowhere.
// The replies a screen waits for come back to the hook it sets; a screen clears its hook when it
// goes away, so a late reply finds nobody and does nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/layouts.h"
#include "protocol/request.h"

namespace kx {

using RequestSender = std::function<void(const Request&)>;
void setRequestSender(RequestSender sender);
void sendData(const Request& request);

// The rank a sent score would take (0 already read as 1).
extern std::function<void(long long rank)> onRankReply;
// The leaderboard, names in capitals, in the order received.
extern std::function<void(const std::vector<LeaderboardEntry>& entries)> onBestPlayersReply;

// Forgets the sender and the hooks (resetGlobals).
void clearNetworkHooks();

}  // namespace kx
