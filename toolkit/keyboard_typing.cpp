// The on-screen keyboard's keys at work: the touch listener of every key, and what a key does to
// the target's text and to the caller's handlers.
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/input.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/utf8.h"

namespace kx {

namespace {

InputField* targetField(const OnScreenKeyboard& kb) {
  const WidgetPtr w = kb.Target.lock();
  return w && w->valid() && w->typ == TYPE_INPUT ? dynamic_cast<InputField*>(w.get()) : nullptr;
}

// The settings' handler with the key: the target (if any) and the character.
void keyboardEvent(const OnScreenKeyboard& kb, std::string_view handler, const std::string& character) {
  const PropsPtr settings = kb.Props;
  if (!settings) return;
  WidgetEvent e;
  if (InputField* field = targetField(kb)) {
    e.Widget = field->self();
    e.name = field->widgetName();
  }
  e.value = character;
  callHandler(*settings, handler, e);
}

// The target's text without the cursor, then the cursor while it shows.
void setTargetText(const OnScreenKeyboard& kb, InputField& field, const std::string& text) {
  field.setText(kb.cursorOn ? text + kb.Props->text("cursor") : text);
}

// Everything but the last character (a whole UTF-8 character).
std::string withoutLast(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
  return text.substr(0, end > 0 ? end - 1 : 0);
}

}  // namespace

void keyboardTargetEvent(InputField& field, std::string_view handler) {
  if (!field.valid()) return;
  WidgetEvent e;
  e.Widget = field.self();
  e.Props = field.Props;
  e.name = field.widgetName();
  e.value = field.getText();
  callHandler(*field.Props, handler, e);
}

void keyboardDelete(Toolkit& gui) {
  const std::shared_ptr<OnScreenKeyboard> kb = gui.Keyboard;
  if (!kb) return;
  if (InputField* field = targetField(*kb)) {
    setTargetText(*kb, *field, withoutLast(field->getText()));
    keyboardTargetEvent(*field, "onChange");
  }
  keyboardEvent(*kb, "onType", "DEL");
}

// [SECTION] Key touches

bool Toolkit::_OnKeyTouch(KeyboardKey& key, const TouchEvent& e) {
  const std::shared_ptr<OnScreenKeyboard> kb = Keyboard;
  Engine* engine = Engine::current();
  // A keyboard sliding out takes no more keys.
  if (!kb || kb->closing || !engine || key.removed()) return true;
  const kx::Props& p = *kb->Props;
  const Theme* th = theme(kb->themeName);
  const KeyboardKeyPtr self = std::static_pointer_cast<KeyboardKey>(key.shared_from_this());
  const double now = engine->now();
  const Vec2 local = key.contentToLocal(e.x, e.y);
  const bool hasAlternates = !key.alternates.empty() && key.Popup;
  int cell = 0;
  bool onPopup = false;
  if (hasAlternates) {
    const Vec2 at = key.Popup->contentToLocal(e.x, e.y);
    cell = key.cellAt(at.x);
    onPopup = key.onPopup(at.x, at.y);
  }

  if (e.phase == TouchPhase::began) {
    engine->input().setFocus(self, e.id);
    if (hasAlternates) {
      kb->pressTime = now;
      kb->currentKey = self;
    }
    if (th) playThemeSound(*th, p["tapSound"]);
    if (key.PressOverlay) key.PressOverlay->removeSelf();
    key.PressOverlay = newRoundedRect(nullptr, 0, 0, key.faceWidth(), key.faceHeight(), p.num("corners", 2));
    key.PressOverlay->anchorX = key.PressOverlay->anchorY = 0;
    key.PressOverlay->setFillColor(p["pressColor"].asColor({1, 1, 1, 0.5f}));
    key.insert(2, key.PressOverlay);
    if (Highlight) _ShowTouch(e.x, e.y);
    if (key.label == "DEL") {
      kb->deleteHeld = true;
      kb->lastDelete = 0;
      kb->deletions = 0;
    }
    return true;
  }

  if (hasAlternates && key.popupShown() && key.PopupMarker) {
    key.PopupMarker->isVisible = onPopup;
    key.PopupMarker->x = double(cell - 1) * key.subTextSize;
  }
  if (e.phase == TouchPhase::moved) return true;

  // Ended or cancelled.
  if (engine->input().focus(e.id) == &key) engine->input().releaseFocus(e.id);
  kb->pressTime = -1;
  kb->currentKey.reset();
  const bool deleted = kb->deletions > 0;
  kb->deleteHeld = false;
  if (key.PressOverlay) key.PressOverlay->removeSelf();
  key.PressOverlay.reset();

  // A cancelled touch was taken away from the player: it types nothing.
  std::string character;
  if (e.phase == TouchPhase::ended) {
    if (onPopup)
      character = key.alternates[size_t(cell - 1)];
    else if (local.x >= 0 && local.x <= key.faceWidth())
      character = key.label;
  }
  if (hasAlternates) key.hideSubText();
  if (character.empty()) return true;

  const int keyCase = int(p.num("case", 0));
  const bool command = isKeyboardCommand(character);
  if (keyCase == 0 && key.takesCase && !command) character = keyboardLower(character);
  if (character != "DEL" && th) playThemeSound(*th, p["releaseSound"]);

  if (character == "PAGE1" || character == "PAGE2" || character == "PAGE3") {
    Keyboard_ShowPage(character.back() - '0');
  } else if (character == "SHIFT") {
    Keyboard_ChangeCase((keyCase + 1) % 3);
  } else if (character == "OK") {
    keyboardEvent(*kb, "onOK", "OK");
    if (InputField* field = targetField(*kb)) keyboardTargetEvent(*field, "onOK");
    if (Keyboard == kb) Keyboard_Remove(true);
  } else if (character == "DEL") {
    // Held, the frame timer deletes; a tap too short for any frame still deletes one.
    if (!deleted) keyboardDelete(*this);
  } else if (character == "CLEAR") {
    InputField* field = targetField(*kb);
    if (field) setTargetText(*kb, *field, "");
    keyboardEvent(*kb, "onType", "CLEAR");
    if (field && (field = targetField(*kb))) keyboardTargetEvent(*field, "onChange");
  } else {
    if (keyCase == 1) Keyboard_ChangeCase(0);
    const std::string typed = character == "SPACE" ? " " : character;
    InputField* field = targetField(*kb);
    if (field) {
      const Value& maxChars = (*field->Props)["maxChars"];
      std::string text = field->getText() + typed;
      // The field's limit holds for this keyboard as for the native one.
      if (maxChars.isNumber()) text = filterInputText(text, "", maxChars.asNumber());
      setTargetText(*kb, *field, text);
    }
    keyboardEvent(*kb, "onType", typed);
    if (field && (field = targetField(*kb))) keyboardTargetEvent(*field, "onChange");
  }
  return true;
}

}  // namespace kx
