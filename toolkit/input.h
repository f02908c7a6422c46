// The input field: a one-line text entry drawn from three theme frames. Tapping it opens the
// platform's native text field in a framed box near the top of the screen, over the modal
// backdrop, with a hint line below; every edit there updates the field at once, and closing it
// commits the text. The field can restrict its characters and length, mask its text, and bring
// back the text it had when left empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/text_field.h"
#include "toolkit/widget.h"

namespace kx {

class InputField : public Widget {
 public:
  explicit InputField(Toolkit& gui);

  void _build() override;
  void _update() override;

  // The text, without the on-screen keyboard's cursor character.
  std::string getText() const;
  // Stores the caption and lays the field out again, without the property check.
  void setText(const std::string& text);

  // The on-screen keyboard's cursor character while it types into this field; "" otherwise.
  // Filtering keeps it, masking leaves it as it is, and getText leaves it out.
  std::string keyboardCursor;

  // Display parts by position, bottom up: the border group comes first.
  enum Part : size_t { kBorder, kLeft, kMiddle, kRight, kShown, kParts };
  SpritePtr Left, Middle, Right;
  TextPtr Shown;

  // While the native field is open for this widget (the toolkit's `Input` names it): the text
  // when it opened, and the overlay that holds the framed box, the native field and the hint.
  std::string textAtOpening;
  GroupPtr InputLayer;
  ShapePtr InputBox;
  TextFieldPtr NativeField;
  TextPtr Hint;

 private:
  bool built() const;
};

// The native field of input fields. Opening closes any open one first; closing commits its text
// (the text at opening with `restore`, or when it is empty and the field is `notEmpty`), calls
// `onBlur`, and lets go of the keyboard and the modal backdrop. _RemoveInput always returns true.
void _CreateInput(Toolkit& gui, Widget& w);
void _OnInput(Toolkit& gui, const UserInputEvent& e);
bool _RemoveInput(Toolkit& gui, bool restore = false);

// What an input field keeps of a text: of its first `maxChars` characters (all without a limit),
// those that occur in `allowed` ("" allows all). Characters are whole UTF-8 characters; `keep` (the keyboard's
// cursor) always passes the filter.
std::string filterInputText(std::string_view text, std::string_view allowed, std::optional<double> maxChars,
                            std::string_view keep = {});

}  // namespace kx
