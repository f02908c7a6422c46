// The form codec of our requests and replies (application/x-www-form-urlencoded): space travels as
// "+", every byte outside A-Z a-z 0-9 - . _ ~ as "%XX". Works on bytes, so UTF-8 passes through
// unchanged. Depends on nothing but the standard library, so the server can share it.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// Space becomes "+", unreserved characters stay, everything else becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view text);

// "+" becomes a space and "%XX" (either case of hex) the byte it names. A "%" not followed by two hex
// digits is kept as it stands, together with what follows it, so a malformed reply decodes to itself
// rather than losing characters.
std::string percentDecode(std::string_view text);

}  // namespace kx
