/*
 * Maps the reply records to ordered lists of fields and back. Encoders put the action first and
 * leave joining to encodeReply; decoders split with decodeReply, check action and field count, and
 * only then read by position. The order in an encoder and the indexes in its decoder are one
 * contract and have to change together.
 */
#include "protocol/layouts.h"

#include <limits>

#include "protocol/actions.h"
#include "protocol/reply.h"
#include "protocol/whole_number.h"

namespace kx {

namespace {

// Sets no limit of its own: the eighteen digits that parseWholeNumber takes are the bound.
constexpr std::int64_t kAnyNumber = std::numeric_limits<std::int64_t>::max();
constexpr size_t kFieldsPerEntry = 6;
constexpr std::string_view kStored = "stored";
constexpr std::string_view kDuplicate = "duplicate";

std::string yesNo(bool yes) { return yes ? "YES" : "NO"; }

// The fields of a body when field 1 is the action and the count is right.
std::optional<std::vector<std::string>> fieldsOf(std::string_view body, std::string_view action, size_t count) {
  auto fields = decodeReply(body);
  if (fields.size() != count || fields[0] != action) return std::nullopt;
  return fields;
}

}  // namespace

std::optional<std::string> encodeNewsReply(const NewsReply& r) {
  return encodeReply({std::string(action::getnews), wholeNumberText(r.newsId), r.newsText, r.newsLinkURL,
                      r.newsLinkCaption, r.interstitialFile, r.bannerFile, r.pictureBaseURL, r.adClickURL,
                      yesNo(r.forceCustomAds)});
}

std::optional<std::string> encodeRankReply(const RankReply& r) {
  return encodeReply({std::string(action::getrank), wholeNumberText(r.rank)});
}

std::optional<std::string> encodeAddReply(const AddReply& r) {
  return encodeReply({std::string(action::add), "OK", std::string(r.stored ? kStored : kDuplicate)});
}

std::optional<std::string> encodeBestPlayersReply(const BestPlayersReply& r) {
  // The entry count goes ahead of the entries so that the decoder can check it against the number
  // of fields received.
  std::vector<std::string> fields = {std::string(action::getbestplayers), wholeNumberText(r.entries.size())};
  for (const auto& e : r.entries) fields.insert(fields.end(), {e.score, e.stage, e.name, e.difficulty, e.data, e.date});
  return encodeReply(fields);
}

// Index 0 exists even for an empty body, which decodes to one empty field and so gives an empty
// action.
std::string replyAction(std::string_view body) { return decodeReply(body)[0]; }

std::optional<NewsReply> decodeNewsReply(std::string_view body) {
  const auto f = fieldsOf(body, action::getnews, 10);
  if (!f) return std::nullopt;
  const auto id = parseWholeNumber((*f)[1], kAnyNumber);
  if (!id) return std::nullopt;
  // In the last field any text but "YES" reads as false and does not refuse the reply, unlike the
  // status words of "add".
  return NewsReply{.newsId = *id,
                   .newsText = (*f)[2],
                   .newsLinkURL = (*f)[3],
                   .newsLinkCaption = (*f)[4],
                   .interstitialFile = (*f)[5],
                   .bannerFile = (*f)[6],
                   .pictureBaseURL = (*f)[7],
                   .adClickURL = (*f)[8],
                   .forceCustomAds = (*f)[9] == "YES"};
}

std::optional<RankReply> decodeRankReply(std::string_view body) {
  const auto f = fieldsOf(body, action::getrank, 2);
  if (!f) return std::nullopt;
  const auto rank = parseWholeNumber((*f)[1], kAnyNumber);
  if (!rank) return std::nullopt;
  return RankReply{.rank = *rank};
}

std::optional<AddReply> decodeAddReply(std::string_view body) {
  const auto f = fieldsOf(body, action::add, 3);
  if (!f || (*f)[1] != "OK" || ((*f)[2] != kStored && (*f)[2] != kDuplicate)) return std::nullopt;
  return AddReply{.stored = (*f)[2] == kStored};
}

std::optional<BestPlayersReply> decodeBestPlayersReply(std::string_view body) {
  const auto f = decodeReply(body);
  if (f.size() < 2 || f[0] != action::getbestplayers) return std::nullopt;
  // The cap is the number of whole entries the body has room for, 2 for 14 fields, which also
  // keeps the multiplication below from overflowing. The exact comparison then refuses leftovers:
  // a count of 1 needs 8 fields, not 14.
  const auto n = parseWholeNumber(f[1], (f.size() - 2) / kFieldsPerEntry);
  if (!n || f.size() != 2 + *n * kFieldsPerEntry) return std::nullopt;
  BestPlayersReply reply;
  // Starts behind the action and the count; the size check above keeps f[i + 5] in range.
  for (size_t i = 2; i < f.size(); i += kFieldsPerEntry) {
    reply.entries.push_back({f[i], f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5]});
  }
  return reply;
}

}  // namespace kx
