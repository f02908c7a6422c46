// The server's encoders against the client's decoders, for every reply layout.
#include "protocol/layouts.h"

#include <gtest/gtest.h>

#include "protocol/reply.h"

namespace kx {
namespace {

const std::string kSection = "\xC2\xA7";

LeaderboardEntry entry(int i) {
  return {std::to_string(100000 - i), std::to_string(1 + i % 9), "name" + std::to_string(i), std::to_string(1 + i % 4),
          "12:0" + std::to_string(i % 10) + "|30|4|1|0|6|5", "2024-03-0" + std::to_string(1 + i % 9)};
}

TEST(Layouts, NewsRoundTrips) {
  const NewsReply cases[] = {
      {},  // no news: every field there, all empty
      {.newsId = 7,
       .newsText = "Line one|line two & 100% more",
       .newsLinkURL = "https://example.org/a?b=c&d=e",
       .newsLinkCaption = "Read +more",
       .interstitialFile = "house_full.png",
       .bannerFile = "banner_1.png",
       .pictureBaseURL = "http://127.0.0.1:8080/pictures/",
       .adClickURL = "https://example.org/",
       .forceCustomAds = true},
      {.newsId = 3, .newsText = "Sch\xC3\xB6n", .forceCustomAds = false},
  };
  for (const auto& news : cases) {
    const auto body = encodeNewsReply(news);
    ASSERT_TRUE(body);
    EXPECT_EQ(decodeReply(*body).size(), 10u);
    EXPECT_EQ(decodeNewsReply(*body), news) << *body;
    EXPECT_EQ(replyAction(*body), "getnews");
  }
}

TEST(Layouts, RankAndAddRoundTrip) {
  for (std::int64_t rank : {1, 99, 100, 123456789}) EXPECT_EQ(decodeRankReply(*encodeRankReply({rank})), RankReply{rank});
  for (bool stored : {true, false}) EXPECT_EQ(decodeAddReply(*encodeAddReply({stored})), AddReply{stored});
}

TEST(Layouts, BestPlayersRoundTripsNoneAndAHundred) {
  for (int n : {0, 1, 100}) {
    BestPlayersReply reply;
    for (int i = 0; i < n; ++i) reply.entries.push_back(entry(i));
    const auto body = encodeBestPlayersReply(reply);
    ASSERT_TRUE(body);
    const auto decoded = decodeBestPlayersReply(*body);
    ASSERT_TRUE(decoded) << n;
    EXPECT_EQ(*decoded, reply);
    // The statistics text keeps its bars inside one field.
    if (n > 0) {
      EXPECT_EQ(decoded->entries[0].data, "12:00|30|4|1|0|6|5");
    }
  }
}

TEST(Layouts, EmptyFieldsKeepTheirPlaces) {
  BestPlayersReply reply{{{"", "", "", "", "", ""}, {"5", "", "abcd", "", "", "2024-01-01"}}};
  const auto decoded = decodeBestPlayersReply(*encodeBestPlayersReply(reply));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, reply);
}

TEST(Layouts, AnEscapedSeparatorSeparates) {
  // "%C2%A7" is decoded before the split, so it is a field boundary, not a character of a field.
  EXPECT_EQ(decodeReply("getrank%C2%A712"), (std::vector<std::string>{"getrank", "12"}));
  EXPECT_EQ(decodeRankReply("getrank%c2%a712"), RankReply{12});
  EXPECT_EQ(decodeReply("a" + kSection + kSection + "b" + kSection),
            (std::vector<std::string>{"a", "", "b", ""}));
  // A text holding the separator cannot be sent: it would split on the other side.
  EXPECT_EQ(encodeNewsReply({.newsText = "a" + kSection + "b"}), std::nullopt);
  EXPECT_EQ(encodeBestPlayersReply({{{"1", "1", "ab" + kSection + "cd", "1", "", ""}}}), std::nullopt);
}

TEST(Layouts, DecodersRefuseOtherShapes) {
  const std::string bad[] = {
      "",                                                      // one empty field
      "getrank",                                               // too few fields
      "getrank" + kSection + "x",                              // not a number
      "getrank" + kSection + "-1",                             // signed
      "getrank" + kSection + "1" + kSection + "2",             // too many fields
      "getnews" + kSection + "1",                              // too few for news
      "getbestplayers" + kSection + "2" + kSection + "1",      // count above the entries
      "getbestplayers" + kSection + "0" + kSection + "1",      // entries beyond the count
      "getbestplayers" + kSection + "99999999999999999999",   // a count too long to be one
      "add" + kSection + "FAIL" + kSection + "stored",
  };
  for (const auto& body : bad) {
    EXPECT_FALSE(decodeRankReply(body) || decodeNewsReply(body) || decodeBestPlayersReply(body) || decodeAddReply(body))
        << body;
  }
  // A reply of one action does not decode as another.
  EXPECT_EQ(decodeRankReply(*encodeAddReply({})), std::nullopt);
}

}  // namespace
}  // namespace kx
