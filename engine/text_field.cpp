/*
 * Holds the text of a one-line input field and redraws it after each change. Setters and editing
 * calls change a member and then run layout, which copies the whole state into four child objects:
 * committed text, composition, underline and caret. Composed text stays apart from text_, and
 * typed discards it before appending what was committed. Listeners hear of edits through emit,
 * which comes after layout, so the field already shows the new text by then.
 */
#include "engine/text_field.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts.h"

namespace kx {

const char* userInputPhaseName(UserInputPhase p) {
  switch (p) {
    case UserInputPhase::began: return "began";
    case UserInputPhase::editing: return "editing";
    case UserInputPhase::submitted: return "submitted";
    case UserInputPhase::ended: return "ended";
  }
  return "?";
}

void popUtf8Character(std::string& s) {
  if (s.empty()) return;
  // For "é" (C3 A9) the step goes back from A9 to C3 and both bytes are erased.
  size_t i = s.size() - 1;
  // Step back over continuation bytes (10xxxxxx) to the first byte of the character.
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

std::string pastedLine(std::string_view clipboard) {
  auto isBreak = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };
  while (!clipboard.empty() && isBreak(clipboard.back())) clipboard.remove_suffix(1);
  while (!clipboard.empty() && isBreak(clipboard.front())) clipboard.remove_prefix(1);
  std::string line;
  // True inside a run of breaks, so only its first character adds a space: "one\r\n\ttwo" gives
  // "one two".
  bool inBreak = false;
  for (char c : clipboard) {
    if (isBreak(c)) {
      if (!inBreak) line += ' ';
      inBreak = true;
    } else {
      line += c;
      inBreak = false;
    }
  }
  return line;
}

namespace {

// Counts the bytes that start a character, so "né" (three bytes) gives 2 and is masked by two
// stars.
size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TextField::TextField(double w, double h) : w_(w), h_(h) {
  style_.font = Fonts::kDejaVuSans;
  // Half the height, but at least 8: a height of 40 gives 20, a height of 10 gives 8.
  style_.size = std::max(8.0, h * 0.5);
  style_.color = {0, 0, 0, 1};
}

void TextField::layout() {
  // Children are made on first layout: the field must sit in the tree before texts can be measured.
  if (!shown_) {
    shown_ = std::make_shared<Text>("", style_);
    shown_->anchorX = 0;
    shown_->anchorY = 0.5;
    insert(shown_);
    marked_ = std::make_shared<Text>("", style_);
    marked_->anchorX = 0;
    marked_->anchorY = 0.5;
    insert(marked_);
    underline_ = std::make_shared<Shape>(1, 2, 0);
    underline_->anchorX = 0;
    underline_->anchorY = 0;
    insert(underline_);
    caret_ = std::make_shared<Shape>(2, style_.size, 0);
    caret_->anchorX = 0;
    caret_->anchorY = 0.5;
    caret_->isVisible = false;
    insert(caret_);
  }
  // The composition is masked as well, or a secure field would show the characters while they are
  // being composed.
  auto masked = [this](const std::string& t) { return secure_ ? std::string(utf8Length(t), '*') : t; };
  shown_->setStyle(style_);
  shown_->setText(masked(text_));
  marked_->setStyle(style_);
  marked_->setText(masked(composition_));
  const double composed = composition_.empty() ? 0 : marked_->width();
  shown_->x = 6;
  shown_->y = h_ / 2;
  // Keep the end of a long text (where the caret is) in view.
  const double room = w_ - 14;
  const double total = shown_->width() + composed;
  if (total > room) shown_->x = 6 - (total - room);
  marked_->x = shown_->x + shown_->width();
  marked_->y = h_ / 2;
  marked_->isVisible = composed > 0;
  // The composition is marked by an underline, as input methods expect.
  underline_->isVisible = composed > 0;
  underline_->setWidth(std::max(1.0, composed));
  underline_->setFillColor(style_.color);
  underline_->x = marked_->x;
  underline_->y = h_ / 2 + style_.size * 0.5;
  // Cuts off the part of a long text that was shifted out past the left edge.
  setClip({0, 0, w_, h_});
  caret_->setHeight(style_.size);
  caret_->setFillColor(style_.color);
  caret_->x = shown_->x + total + 1;
  caret_->y = h_ / 2;
}

void TextField::setText(std::string t) {
  text_ = std::move(t);
  layout();
}

void TextField::setFontSize(double size) {
  style_.size = std::max(1.0, size);
  layout();
}

void TextField::setFont(std::string font) {
  style_.font = std::move(font);
  layout();
}

void TextField::setSecure(bool secure) {
  secure_ = secure;
  layout();
}

void TextField::setTextColor(Color c) {
  style_.color = c;
  layout();
}

void TextField::emit(UserInputPhase phase) {
  if (!listener_) return;
  // Keep the field alive and copy the listener: it may remove the field or replace itself.
  auto keep = shared_from_this();
  UserInputListener l = listener_;
  // The event carries its own copy of the text, so a listener that calls setText does not change
  // the event it is reading.
  l({phase, text_, this});
}

void TextField::typed(const std::string& utf8) {
  // Drops control bytes, tabs and line breaks included; the bytes of multi-byte characters are
  // 0x80 or above and pass.
  std::string clean;
  for (unsigned char c : utf8)
    if (c >= 0x20 && c != 0x7F) clean += char(c);
  const bool wasComposing = !composition_.empty();
  composition_.clear();
  // Nothing was added, so there is no event, but a composition that just ended must still vanish
  // from the screen.
  if (clean.empty()) {
    if (wasComposing) layout();
    return;
  }
  text_ += clean;
  layout();
  emit(UserInputPhase::editing);
}

void TextField::compose(const std::string& utf8) {
  std::string clean;
  for (unsigned char c : utf8)
    if (c >= 0x20 && c != 0x7F) clean += char(c);
  // Compared after cleaning, so an input method that repeats itself costs no new layout.
  if (clean == composition_) return;
  composition_ = std::move(clean);
  layout();
}

void TextField::backspace() {
  if (text_.empty()) return;
  popUtf8Character(text_);
  layout();
  emit(UserInputPhase::editing);
}

void TextField::submit() { emit(UserInputPhase::submitted); }

void TextField::tick(double now, bool focused) {
  // The children do not exist until the first layout, and a tick may come before any text is set.
  if (!caret_) layout();
  // On for the first half of every 1000: a clock of 1300 shows the caret, 1700 hides it.
  caret_->isVisible = focused && std::fmod(now, 1000.0) < 500.0;
}

}  // namespace kx
