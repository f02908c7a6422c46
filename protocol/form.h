// The form codec of our requests and replies (application/x-www-form-urlencoded): space travels as
// "+", every byte outside A-Z a-z 0-9 - . _ ~ as "%XX". Works on bytes, so UTF-8 passes through
// unchanged. Depends on nothing but the standard library, so the game and the server share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

// Space becomes "+", unreserved characters stay, everything else becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view text);

// "+" becomes a space and "%XX" (either case of hex) the byte it names. A "%" not followed by two hex
// digits is kept as it stands, together with what follows it, so a malformed reply decodes to itself
// rather than losing characters.
std::string percentDecode(std::string_view text);

// One field of a form, name and value decoded.
using FormField = std::pair<std::string, std::string>;

// "name=value&name=value", both sides encoded, in the order given.
std::string formBody(const std::vector<FormField>& fields);

// The fields of a form body in the order sent. Nothing for a body that is not a form: a part without
// "=", an empty name or a malformed "%" escape. An empty body is a form without fields.
std::optional<std::vector<FormField>> parseForm(std::string_view body);

}  // namespace kx
