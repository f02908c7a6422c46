// The names of the four actions and of the request fields.
#pragma once

#include <string_view>

namespace kx::action {

inline constexpr std::string_view getnews = "getnews";
inline constexpr std::string_view getrank = "getrank";
inline constexpr std::string_view add = "add";
inline constexpr std::string_view getbestplayers = "getbestplayers";

}  // namespace kx::action

namespace kx {

// The path of the server script that takes every request.
inline constexpr std::string_view kScriptPath = "/games/php/deruvudezirode.php";

}  // namespace kx
