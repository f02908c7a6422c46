/*
 * Turns name/value pairs into a form body and back. formBody encodes both sides before joining
 * them, so a "&" or "=" inside a value travels as "%26" or "%3D"; parseForm can therefore cut at
 * the raw marks first and decode afterwards. percentDecode keeps a malformed escape as it is,
 * while decodeStrict refuses it before passing the text on.
 */
#include "protocol/form.h"

namespace kx {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The value of one hex digit, or -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEncode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC2 would be negative and the shift below would index
    // outside the digit table.
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      // "%C2" gives 12 * 16 + 2 = 194; the loop then steps over both digits.
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kx

namespace kx {

std::string formBody(const std::vector<FormField>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += percentEncode(name);
    body += '=';
    body += percentEncode(value);
  }
  return body;
}

namespace {

// Strict decoding for incoming forms: every "%" must start a full escape.
std::optional<std::string> decodeStrict(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size()) return std::nullopt;
    if (hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return std::nullopt;
    i += 2;
  }
  return percentDecode(text);
}

}  // namespace

std::optional<std::vector<FormField>> parseForm(std::string_view body) {
  std::vector<FormField> fields;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    const std::string_view part = body.substr(0, amp);
    // Without the npos case amp + 1 would wrap to 0 and the loop would never end. A "&" at the
    // very end adds no field, but "a=1&&b=2" has an empty part and is refused.
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    // The first "=" divides the part, so "a=b=c" is the name "a" with the value "b=c".
    const size_t eq = part.find('=');
    if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
    auto name = decodeStrict(part.substr(0, eq));
    auto value = decodeStrict(part.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    fields.emplace_back(std::move(*name), std::move(*value));
  }
  return fields;
}

}  // namespace kx
