#include "toolkit/outlined_text.h"

#include <cmath>

#include "toolkit/toolkit.h"

namespace kx {

namespace {

constexpr Color kBlack{0, 0, 0, 1};

TextPtr makeCopy(Group& group, const std::string& text, const std::string& font, double size, double x,
                 double y, Color color) {
  TextStyle style;
  style.font = font;
  style.size = size;
  style.color = color;
  auto t = std::make_shared<Text>(text, style);
  t->x = x;
  t->y = y;
  t->anchorX = 0.5;
  group.insert(t);
  return t;
}

}  // namespace

OutlinedText::OutlinedText(const std::string& text, const std::string& font, double size) {
  makeCopy(*this, text, font, size, 0.12 * size, 0.12 * size, kBlack)->alpha = 0.4;
  // The angles are 36 × i radians, not degrees: that scatters the ten copies round the circle
  // unevenly, and it is how the outline has always looked.
  for (int i = 1; i <= 10; ++i)
    makeCopy(*this, text, font, size, 4 * std::sin(36.0 * i), 4 * std::cos(36.0 * i), kBlack);
  makeCopy(*this, text, font, size, 0, 0, {1, 1, 1, 1});
}

TextPtr OutlinedText::copy(size_t i) const {
  return std::dynamic_pointer_cast<Text>(childAt(i));
}

void OutlinedText::setText(const std::string& text, Color color) {
  for (size_t i = 0; i < kCopies; ++i) {
    TextPtr t = copy(i);
    if (!t) continue;
    t->setText(text);
    t->anchorX = 0.5;
  }
  if (TextPtr front = copy(kFront)) front->setFillColor({color.r, color.g, color.b, 1});
}

std::shared_ptr<OutlinedText> Toolkit::createOutlinedText(const GroupPtr& parent, const std::string& text,
                                                          double x, double y, const std::string& font,
                                                          double size) {
  auto group = std::make_shared<OutlinedText>(text, font, size);
  group->x = x;
  group->y = y;
  // Without a parent it goes onto the stage, as every display object does.
  if (parent)
    parent->insert(group);
  else if (Stage)
    Stage->insert(group);
  return group;
}

}  // namespace kx
