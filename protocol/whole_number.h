// Whole numbers as the protocol writes them: plain decimal, no sign, no leading zero, no fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// The number, or nothing when the text is not one in plain decimal or lies above the maximum.
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t maximum);

inline std::string wholeNumberText(std::int64_t n) { return std::to_string(n); }

}  // namespace kx
