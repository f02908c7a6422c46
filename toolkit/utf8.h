// UTF-8 text as the toolkit walks it: a character is a lead byte (0x00–0x7F or 0xC2–0xF4) and the
// continuation bytes (0x80–0xBF) after it. Indexes are characters counted from 1.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kx {

// The number of characters; 0 for nothing.
size_t utf8len(std::string_view text);
// Calls fn(character index from 1, the character, its byte position from 1) for each character.
void utf8map(std::string_view text, const std::function<void(size_t, std::string_view, size_t)>& fn);

// The same walk as an iterator: next() yields the three values until the text ends.
class utf8iter {
 public:
  struct Step {
    size_t index;
    std::string_view character;
    size_t position;
  };
  explicit utf8iter(std::string_view text) : text_(text) {}
  std::optional<Step> next();

 private:
  std::string_view text_;
  size_t byte_ = 0, index_ = 0;
};

// The character at a character index and its byte position (from 1); nothing past the end.
std::optional<std::pair<std::string, size_t>> utf8at(std::string_view text, size_t index);
// From the first occurrence of `from` through the end of the first occurrence of `to` (to the end
// of the text without `to`); "" when a marker does not occur.
std::string utf8sub(std::string_view text, std::string_view from, std::optional<std::string_view> to = {});
// The lower-case form of one character (ASCII and the accented capitals the keyboard has).
std::string utf8lower(std::string_view character);

}  // namespace kx
