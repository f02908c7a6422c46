#include "protocol/whole_number.h"

namespace kx {

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t maximum) {
  // Eighteen digits always fit in 64 bits, so the loop cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > maximum) return std::nullopt;
  return n;
}

}  // namespace kx
