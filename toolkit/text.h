// The multi-line text (`NewText`): a block of word-wrapped paragraphs with its own alignment,
// colour and line spacing, which by default grows in height with its content. It takes no touches.
//
// The toolkit breaks the lines itself, piece by piece, so that a line is exactly what its width
// allows and the height can follow the text; each line is one embossed text object, drawn at twice
// the font size and shown at half scale.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget.h"

namespace kx {

// One line of a wrapped caption and the y of its top.
struct WrappedLine {
  std::string text;
  double top = 0;
  bool operator==(const WrappedLine&) const = default;
};

// Breaks a caption into lines: "|" separates paragraphs, a paragraph breaks after a space,
// hyphen, semicolon or comma, and a piece wider than `limit` is never cut (it overflows a line of
// its own). Lines start at y 2, one `step` apart; with `fixedHeight`, lines whose step would reach
// past it are left out, whole. `width` measures a line as shown.
std::vector<WrappedLine> wrapCaption(std::string_view caption, double limit, double step,
                                     std::optional<double> fixedHeight,
                                     const std::function<double(std::string_view)>& width);

class MultilineText : public Widget {
 public:
  explicit MultilineText(Toolkit& gui);

  bool reactsToTouch() const override { return false; }
  void _build() override;
  void _update() override;

  struct Line {
    TextPtr text;
    double top = 0;
  };
  // The drawn lines, top down (the border group is the first child, then these).
  const std::vector<Line>& lines() const { return lines_; }

 private:
  // Removes every part, builds the border group and one text object per line, sets the height
  // when it follows the text, and remembers what it wrapped for.
  void wrap();
  bool wrappedFor() const;
  TextStyle lineStyle() const;

  std::vector<Line> lines_;
  // What the lines were last wrapped for.
  struct Key {
    std::string caption;
    double w = -1, h = -1, fontSize = -1, lineSpacing = -1;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> wrapped_;
  Key current() const;
};

}  // namespace kx
