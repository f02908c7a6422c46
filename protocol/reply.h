// A reply body: fields joined by the section sign, the whole text percent-encoded. Field 1 names the
// action that the reply answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The separator of reply fields, U+00A7 in UTF-8.
inline constexpr std::string_view kReplySeparator = "\xC2\xA7";

// The encoded body of the fields. Nothing when a field holds the separator itself: it could not be
// told apart from a field boundary on the other side.
std::optional<std::string> encodeReply(const std::vector<std::string>& fields);

// The fields of a body: decoded first, then split at every separator, so an escaped one separates
// too. Two neighbouring separators make an empty field; an empty body is one empty field.
std::vector<std::string> decodeReply(std::string_view body);

}  // namespace kx
