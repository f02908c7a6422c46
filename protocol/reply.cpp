/*
 * Joins reply fields into one text and encodes it as a whole, so the separator travels as
 * "%C2%A7"; decoding undoes the two steps in reverse order.
 */
#include "protocol/reply.h"

#include "protocol/form.h"

namespace kx {

std::optional<std::string> encodeReply(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].find(kReplySeparator) != std::string::npos) return std::nullopt;
    if (i > 0) text += kReplySeparator;
    text += fields[i];
  }
  return percentEncode(text);
}

std::vector<std::string> decodeReply(std::string_view body) {
  const std::string text = percentDecode(body);
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(kReplySeparator, start);
    if (at == std::string::npos) break;
    fields.push_back(text.substr(start, at - start));
    start = at + kReplySeparator.size();
  }
  // What follows the last separator is a field too, so the result is never empty.
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace kx
