// NewText: paragraphs broken into lines piece by piece, one embossed text object per line, and a
// height that follows the text unless it is fixed.
#include "toolkit/text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// The ends of pieces: a line may break after any of these.
constexpr std::string_view kBreakAfter = " -;,";
constexpr std::string_view kWhiteSpace = " \t";

// Drawn at twice the size, shown at half scale, for sharp text.
constexpr double kDrawScale = 0.5;

// The embossed text raster is one pixel larger on every side than the glyphs.
constexpr double kEmbossPad = 1;

// A line's width as shown, as its text object will measure it; measured without drawing, since
// wrapping tries a line once per piece.
double shownWidth(const TextStyle& style, std::string_view line) {
  Engine* engine = Engine::current();
  if (line.empty() || !engine) return 0;
  return (engine->fonts().measure(std::string(line), style) + 2 * kEmbossPad) * kDrawScale;
}

bool sameColor(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// "auto" or 0: the height follows the text.
bool heightFollowsText(const Value& height) {
  return (height.isText() && height.asText() == "auto") || (height.isNumber() && height.asNumber() == 0);
}

}  // namespace

// [SECTION] Wrapping

std::vector<WrappedLine> wrapCaption(std::string_view caption, double limit, double step,
                                     std::optional<double> fixedHeight,
                                     const std::function<double(std::string_view)>& width) {
  std::vector<WrappedLine> lines;
  double y = 2;
  auto full = [&] { return fixedHeight && y + step > *fixedHeight; };

  size_t at = 0;
  while (at < caption.size()) {
    // A paragraph runs through the next "|"; that bar, or a space ending the paragraph, is dropped.
    const size_t bar = caption.find('|', at);
    const size_t end = bar == std::string_view::npos ? caption.size() : bar + 1;
    std::string_view paragraph = caption.substr(at, end - at);
    at = end;
    if (paragraph.back() == '|' || paragraph.back() == ' ') paragraph.remove_suffix(1);

    if (full()) break;
    // An empty paragraph makes no line but still takes a step: a blank line.
    if (!paragraph.empty()) lines.push_back({"", y});
    y += step;

    // The pieces only ever end at ASCII bytes, so a cut never falls inside a UTF-8 character.
    size_t from = 0;
    while (from < paragraph.size()) {
      const size_t cut = paragraph.find_first_of(kBreakAfter, from);
      const size_t pieceEnd = cut == std::string_view::npos ? paragraph.size() : cut + 1;
      const std::string_view piece = paragraph.substr(from, pieceEnd - from);
      from = pieceEnd;

      std::string& line = lines.back().text;
      const size_t before = line.size();
      line += piece;
      if (width(line) <= limit) continue;
      line.resize(before);
      line.erase(std::min(line.size(), line.find_last_not_of(kWhiteSpace) + 1));
      if (full()) break;
      lines.push_back({std::string(piece), y});
      y += step;
    }
  }
  return lines;
}

// [SECTION] The widget

MultilineText::MultilineText(Toolkit& g) : Widget(g, TYPE_TEXT) {}

WidgetPtr Toolkit::NewText(const PropsPtr& props) {
  if (!props) return nullptr;
  // adopt reports a theme that is not loaded; the limits only matter once it is.
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  const double minH = th ? std::floor(th->WidgetFontSize * 1.5) : 0;
  auto text = std::make_shared<MultilineText>(*this);
  if (!adopt(text, props, "NewText", f, minH, 9999, 9999)) return nullptr;
  finish(text, "--> Widgets.NewText(): Created new widget '" + text->widgetName() + "'.");
  return text->valid() ? text : nullptr;
}

TextStyle MultilineText::lineStyle() const {
  const Theme* th = theme();
  TextStyle style;
  if (th) style.font = th->WidgetFont;
  style.size = 2 * Props->num("fontSize", th ? th->WidgetFontSize : 24);
  style.embossed = true;
  style.highlight = {0, 0, 0, 1};
  style.shadow = {0, 0, 0, 1};
  style.color = (*Props)["textColor"].asColor(th ? th->colorOf("WidgetTextColor") : Color{0, 0, 0, 1});
  return style;
}

MultilineText::Key MultilineText::current() const {
  return {Props->text("caption"), Shape.W(), Shape.H(), Props->num("fontSize"), Props->num("lineSpacing")};
}

bool MultilineText::wrappedFor() const {
  return wrapped_ && *wrapped_ == current();
}

void MultilineText::wrap() {
  const Theme* th = theme();
  if (!th) return;
  const kx::Props& p = *Props;
  while (numChildren() > 0) childAt(numChildren() - 1)->removeSelf();
  lines_.clear();
  insert(std::make_shared<Group>());

  const double s = p.num("fontSize"), step = s + p.num("lineSpacing");
  const bool follows = heightFollowsText(p["height"]);
  const TextStyle style = lineStyle();
  auto width = [&style](std::string_view line) { return shownWidth(style, line); };
  const std::vector<WrappedLine> wrapped = wrapCaption(
      p.text("caption"), Shape.W() - s, step, follows ? std::nullopt : std::optional(Shape.H()), width);

  for (const WrappedLine& l : wrapped) {
    auto t = std::make_shared<Text>(l.text, style);
    t->xScale = t->yScale = kDrawScale;
    t->anchorX = t->anchorY = 0;
    t->y = l.top;
    insert(t);
    lines_.push_back({t, l.top});
  }
  if (follows) {
    // Whole units, as every size is; rounded up so that the last line is never cut.
    double h = 0;
    if (!lines_.empty()) h = std::ceil(lines_.back().top + lines_.back().text->height() * kDrawScale + 2);
    Shape.h = std::max(h, std::floor(th->WidgetFontSize * 1.5));
  }
  wrapped_ = current();
}

void MultilineText::_build() {
  wrap();
}

void MultilineText::_update() {
  const Theme* th = theme();
  if (!valid() || !th) return;
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = Props->num("scale", 1);
  if (!wrappedFor()) wrap();

  const kx::Props& p = *Props;
  const Color color = p["textColor"].asColor(th->colorOf("WidgetTextColor"));
  gui._AddBorder(*this);

  const double w = Shape.W(), s = p.num("fontSize");
  const std::string& align = p.text("textAlign");
  for (const Line& line : lines_) {
    // An embossed text bakes its colours in: colouring it again would draw it again.
    if (!sameColor(line.text->style().color, color)) line.text->setFillColor(color);
    line.text->anchorX = line.text->anchorY = 0;
    line.text->y = line.top;
    const double lw = line.text->width() * kDrawScale;
    line.text->x = align == "center" ? (w - lw) / 2 : align == "right" ? w - lw - s / 2 : s / 2;
  }

  // Placed again from its own x and y; in a window that lays the window out, so a text whose
  // height changed moves the widgets below it.
  Value px = p["x"], py = p["y"];
  setPos(std::move(px), std::move(py));
}

}  // namespace kx
