// The four reply layouts, as records: the server encodes them, the game's client decodes them.
// Decoders give nothing for a reply of another action, of the wrong number of fields or with a
// non-number where a number stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// "getnews": the news item and the house-ad configuration. Every field is present, empty when unset.
struct NewsReply {
  std::int64_t newsId = 0;
  std::string newsText;         // "|" marks a line break
  std::string newsLinkURL;      // may be empty
  std::string newsLinkCaption;  // may be empty
  std::string interstitialFile;
  std::string bannerFile;
  std::string pictureBaseURL;   // a download address is this followed by the file name
  std::string adClickURL;
  bool forceCustomAds = false;  // "YES" on the wire

  bool operator==(const NewsReply&) const = default;
};

// "getrank": the place the sent score would take, 1 for the top.
struct RankReply {
  std::int64_t rank = 1;

  bool operator==(const RankReply&) const = default;
};

// "add": the submission is durable; `stored` is false when it was there already.
struct AddReply {
  bool stored = true;

  bool operator==(const AddReply&) const = default;
};

// One entry of "getbestplayers", the values as texts, as the leaderboard shows them.
struct LeaderboardEntry {
  std::string score;
  std::string stage;
  std::string name;
  std::string difficulty;
  std::string data;  // the statistics text
  std::string date;

  bool operator==(const LeaderboardEntry&) const = default;
};

struct BestPlayersReply {
  std::vector<LeaderboardEntry> entries;

  bool operator==(const BestPlayersReply&) const = default;
};

// Encoded reply bodies; nothing when a text holds the field separator.
std::optional<std::string> encodeNewsReply(const NewsReply& reply);
std::optional<std::string> encodeRankReply(const RankReply& reply);
std::optional<std::string> encodeAddReply(const AddReply& reply);
std::optional<std::string> encodeBestPlayersReply(const BestPlayersReply& reply);

// The action named by field 1 of a body, for dispatching before decoding.
std::string replyAction(std::string_view body);

std::optional<NewsReply> decodeNewsReply(std::string_view body);
std::optional<RankReply> decodeRankReply(std::string_view body);
std::optional<AddReply> decodeAddReply(std::string_view body);
std::optional<BestPlayersReply> decodeBestPlayersReply(std::string_view body);

}  // namespace kx
