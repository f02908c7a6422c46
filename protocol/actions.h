// The names of the four actions and of the request fields.
#pragma once

#include <string_view>

namespace kx::action {

inline constexpr std::string_view getnews = "getnews";
inline constexpr std::string_view getrank = "getrank";
inline constexpr std::string_view add = "add";
inline constexpr std::string_view getbestplayers = "getbestplayers";

}  // namespace kx::action
