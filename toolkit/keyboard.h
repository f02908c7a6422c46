// The on-screen keyboard: the toolkit's own keyboard at the bottom (or top) of the screen, for
// devices whose players have no keyboard at hand. Up to three pages of keys (letters, digits and
// signs, smileys), lower and upper case with a one-shot shift and a caps lock, popups of alternate
// characters on a long press, a blinking cursor at the end of the target's text, and a delete key
// that repeats while held. It types into an input field (its target) or only reports the keys to
// the caller's `onType`. One keyboard exists at a time; the toolkit's `Keyboard` holds it.
//
//   GUI->Keyboard_Show(makeProps({{"target", "INP_NAME"}, {"onOK", Handler(...)}}));
//
// The settings record is the caller's, completed in place from `KeyboardDefaults` and emptied when
// the keyboard is gone. Handlers get a WidgetEvent: `onType` and `onOK` carry the key in `value`
// (a typed character, " " for SPACE, "CLEAR", "DEL", "OK") and the target in `Widget`; the
// target's own `onFocus`, `onChange`, `onBlur` and `onOK` get its text in `value`, as the input
// field's native text field gives them.
//
// Files: keyboard.cpp (showing, pages and case, closing, the frame timer), keyboard_keys.cpp (the
// default layout, building the pages and keys, popups), keyboard_typing.cpp (key touches, typing
// and deleting in the target).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "toolkit/value.h"
#include "toolkit/widget.h"

namespace kx {

class Toolkit;
class InputField;

// The labels that do something instead of being typed.
bool isKeyboardCommand(std::string_view label);
// Every character of a text lower-cased as the keyboard lower-cases its letters (utf8lower).
std::string keyboardLower(std::string_view text);

// One key: a group at its place in its row, the face at its origin, (kw − margin) by
// (rh − margin). Parts from the bottom up: the face, an empty group, the label (a text or an
// icon), the hint, the gloss, the shift indicator, the popup. While pressed, the press overlay is
// part 3, above the empty group.
class KeyboardKey : public Group {
 public:
  std::string label;
  std::vector<std::string> alternates;
  // On a page whose letters follow the case.
  bool takesCase = false;
  double kw = 0, rh = 0, margin = 0, subTextSize = 0;

  ShapePtr Face, PressOverlay, Gloss;
  GroupPtr Spacer;
  TextPtr Label, Hint;
  SpritePtr Icon, ShiftIcon;
  // The popup of alternates: its origin is the top-left corner of the first cell.
  GroupPtr Popup;
  ShapePtr PopupMarker;

  double faceWidth() const { return kw - margin; }
  double faceHeight() const { return rh - margin; }
  bool popupShown() const { return Popup && Popup->isVisible; }
  // The popup cell (1 to the number of alternates) under a point of the popup's coordinates.
  int cellAt(double px) const;
  // Whether a point of the popup's coordinates lies on the shown popup.
  bool onPopup(double px, double py) const;

  // Opens the popup over the key, kept inside the screen's edges; the marker starts hidden.
  void showSubText(double screenLeft, double screenRight, double screenTop);
  void hideSubText();
};
using KeyboardKeyPtr = std::shared_ptr<KeyboardKey>;

// A text that follows the case, and the character as the layout writes it.
struct KeyboardCaseText {
  TextPtr text;
  std::string written;
};

// The keyboard while it exists (also while it slides out).
struct OnScreenKeyboard {
  // Takes its display parts off the stage: a keyboard never outlives its toolkit on screen.
  ~OnScreenKeyboard();

  PropsPtr Props;  // the settings
  std::string themeName;
  std::vector<KeyboardCaseText> CaseTexts;
  std::vector<SpritePtr> ShiftIcons;
  // The target input field; `hasTarget` tells a target that went away from none at all.
  std::weak_ptr<Widget> Target;
  bool hasTarget = false;
  std::string textAtOpening;
  int page = 0;
  TimerHandle Timer;
  // Long press: when the current key was pressed.
  double pressTime = -1;
  std::weak_ptr<KeyboardKey> currentKey;
  // Delete: held, when the last deletion was (the next waits 100 ms from it), how many this press.
  bool deleteHeld = false;
  double lastDelete = 0;
  int deletions = 0;
  bool cursorOn = false;
  bool closing = false;

  double K = 0;        // height
  double restY = 0;    // where it sits when shown
  bool atTop = false;  // align "top"
  GroupPtr Group, Background;
  SpritePtr TouchCatcher;
  int catcherTouch = -1;  // the touch on the catcher that closed the keyboard, while it lasts
  GroupPtr Pages[3];
  TweenHandle Slide;

  double num(std::string_view key, double fallback = 0) const {
    return Props ? Props->num(key, fallback) : fallback;
  }
};

// Shared by the keyboard's files: a handler of the target ("onFocus", "onChange", "onBlur",
// "onOK") with its text; one deletion from the end of the target's text, with its events.
void keyboardTargetEvent(InputField& field, std::string_view handler);
void keyboardDelete(Toolkit& gui);

}  // namespace kx
