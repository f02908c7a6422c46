#include "toolkit/utf8.h"

namespace kx {

namespace {

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The byte length of the character starting at `at`: its lead byte and the continuation bytes after it.
size_t charLength(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && isContinuation(static_cast<unsigned char>(text[end]))) ++end;
  return end - at;
}

}  // namespace

size_t utf8len(std::string_view text) {
  size_t n = 0;
  for (unsigned char b : text) n += (b < 0x80 || b > 0xC1) ? 1 : 0;
  return n;
}

std::optional<utf8iter::Step> utf8iter::next() {
  // Stray continuation bytes belong to no character.
  while (byte_ < text_.size() && isContinuation(static_cast<unsigned char>(text_[byte_]))) ++byte_;
  if (byte_ >= text_.size()) return std::nullopt;
  const size_t len = charLength(text_, byte_);
  Step step{++index_, text_.substr(byte_, len), byte_ + 1};
  byte_ += len;
  return step;
}

void utf8map(std::string_view text, const std::function<void(size_t, std::string_view, size_t)>& fn) {
  utf8iter it(text);
  while (auto step = it.next()) fn(step->index, step->character, step->position);
}

std::optional<std::pair<std::string, size_t>> utf8at(std::string_view text, size_t index) {
  utf8iter it(text);
  while (auto step = it.next())
    if (step->index == index) return std::make_pair(std::string(step->character), step->position);
  return std::nullopt;
}

std::string utf8sub(std::string_view text, std::string_view from, std::optional<std::string_view> to) {
  const size_t start = text.find(from);
  if (start == std::string_view::npos) return {};
  if (!to) return std::string(text.substr(start));
  const size_t end = text.find(*to);
  if (end == std::string_view::npos || end + to->size() < start) return {};
  return std::string(text.substr(start, end + to->size() - start));
}

std::string utf8lower(std::string_view character) {
  std::string out(character);
  if (out.size() == 1) {
    if (out[0] >= 'A' && out[0] <= 'Z') out[0] = char(out[0] - 'A' + 'a');
    return out;
  }
  // À (U+00C0) to Þ (U+00DE), × included, are two bytes C3 80..C3 9E; their small forms lie 0x20
  // higher. Ÿ (U+0178, C5 B8) becomes ÿ (U+00FF, C3 BF).
  if (out.size() == 2 && static_cast<unsigned char>(out[0]) == 0xC3) {
    const auto b = static_cast<unsigned char>(out[1]);
    if (b >= 0x80 && b <= 0x9E) out[1] = char(b + 0x20);
  } else if (out == "\xC5\xB8") {
    out = "\xC3\xBF";
  }
  return out;
}

}  // namespace kx
