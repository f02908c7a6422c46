/*
 * Passes requests to one replaceable sender held in a global, while replies come back through two
 * separate global hooks.
 */
#include "core/network.h"

#include <utility>

namespace kx {

namespace {
RequestSender gSender;
}  // namespace

std::function<void(long long)> onRankReply;
std::function<void(const std::vector<LeaderboardEntry>&)> onBestPlayersReply;

void setRequestSender(RequestSender sender) { gSender = std::move(sender); }

void sendData(const Request& request) {
  // Copied: the sender may replace itself.
  if (RequestSender sender = gSender) sender(request);
}

// Requests sent after this are dropped until a sender is set again.
void clearNetworkHooks() {
  gSender = nullptr;
  onRankReply = nullptr;
  onBestPlayersReply = nullptr;
}

}  // namespace kx
