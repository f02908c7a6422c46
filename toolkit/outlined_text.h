// The window caption's outlined text: twelve copies of one line in a group. Bottom up: a drop
// shadow, ten black copies around a circle that make the outline, and the front text.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"

namespace kx {

class OutlinedText : public Group {
 public:
  static constexpr size_t kCopies = 12;
  static constexpr size_t kShadow = 0, kFront = 11;

  // The copies in the given font and size, the front one white.
  OutlinedText(const std::string& text, const std::string& font, double size);

  // New text for every copy; the front one takes `color` at full opacity.
  void setText(const std::string& text, Color color);
  // Copy i (0 the shadow, 11 the front).
  TextPtr copy(size_t i) const;
};
using OutlinedTextPtr = std::shared_ptr<OutlinedText>;

}  // namespace kx
