// The single-line text field of the platform: a display object that shows its text (or one "*" per
// character when secure) with a blinking caret while it holds the keyboard focus. While it does,
// typed text and editing keys go to it instead of the key listeners; it reports "began", "editing",
// "submitted" (Enter) and "ended" (focus taken away, or Escape). An input method's unfinished text
// (composition) is shown underlined after the text and becomes part of it only when committed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/display.h"

namespace kx {

enum class UserInputPhase { began, editing, submitted, ended };
const char* userInputPhaseName(UserInputPhase p);

class TextField;

struct UserInputEvent {
  UserInputPhase phase = UserInputPhase::began;
  std::string text;  // the field's text after the event
  TextField* target = nullptr;
};

using UserInputListener = std::function<void(const UserInputEvent&)>;

class TextField : public Group {
 public:
  // A field of w × h units, its top-left corner at the origin.
  TextField(double w, double h);

  const std::string& text() const { return text_; }
  // Sets the text without an event (the field's owner filters and writes back).
  void setText(std::string t);
  void setFontSize(double size);
  void setFont(std::string font);
  void setSecure(bool secure);
  void setTextColor(Color c);
  void setUserInputListener(UserInputListener l) { listener_ = std::move(l); }
  // The input method's unfinished text; "" when nothing is being composed.
  const std::string& composition() const { return composition_; }
  bool composing() const { return !composition_.empty(); }
  double fieldWidth() const { return w_; }
  double fieldHeight() const { return h_; }

  // Called by the engine while the field holds the keyboard focus.
  // Committed text: it ends any composition.
  void typed(const std::string& utf8);
  // Shows an input method's composition (replacing the previous one) without typing it; no event.
  void compose(const std::string& utf8);
  void backspace();
  void submit();
  void emit(UserInputPhase phase);
  void tick(double now, bool focused);

 private:
  void layout();
  double w_, h_;
  std::string text_;
  std::string composition_;
  bool secure_ = false;
  TextStyle style_;
  UserInputListener listener_;
  TextPtr shown_;
  TextPtr marked_;  // the composition
  ShapePtr underline_;
  ShapePtr caret_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

// Removes the last UTF-8 character (code point) of a text.
void popUtf8Character(std::string& s);

// Clipboard text as a one-line field takes it: line breaks and tabs at either end are dropped, and
// every run of them inside becomes one space.
std::string pastedLine(std::string_view clipboard);

}  // namespace kx
