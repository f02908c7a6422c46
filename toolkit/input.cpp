// The input field: NewInput, its three-piece frame and shown text, and the native text field it
// opens (_CreateInput), listens to (_OnInput) and closes (_RemoveInput).
#include "toolkit/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/toolkit.h"
#include "toolkit/utf8.h"

namespace kx {

namespace {

// Null for a null widget and for one of another type; the type tag is tested before the cast, so
// callers need only one null check.
InputField* asInput(Widget* w) { return w && w->typ == TYPE_INPUT ? dynamic_cast<InputField*>(w) : nullptr; }

// The record every input handler receives: the widget, its Props, its name and a text.
void callInputHandler(InputField& field, const char* key, const std::string& value) {
  // A handler gets the widget itself through self(), so a widget that is no longer valid calls
  // none.
  if (!field.valid()) return;
  WidgetEvent e;
  e.Widget = field.self();
  e.Props = field.Props;
  e.name = field.widgetName();
  e.value = value;
  callHandler(*field.Props, key, e);
}

// A `maxChars` that is not a number counts as no limit, the same as leaving it out.
std::optional<double> maxCharsOf(const Props& p) {
  return p["maxChars"].isNumber() ? std::optional<double>(p["maxChars"].asNumber()) : std::nullopt;
}

}  // namespace

// With text "a1b2", digits allowed and a limit of 3, the first three characters "a1b" are looked
// at and "1" is returned; the later "2" is not pulled in to fill the gap. A negative limit becomes
// 0 and a fractional one is rounded down.
std::string filterInputText(std::string_view text, std::string_view allowed, std::optional<double> maxChars,
                            std::string_view keep) {
  // The limit first, then the filter: the first `maxChars` characters, less those not allowed.
  const size_t limit = maxChars ? size_t(std::max(0.0, std::floor(*maxChars))) : text.size();
  std::string out;
  // Counts characters read, not characters kept, so a rejected character still uses up part of the
  // limit.
  size_t count = 0;
  utf8map(text, [&](size_t, std::string_view c, size_t) {
    if (count++ >= limit) return;
    // Whole characters only: a UTF-8 sequence is found in valid text only where a character starts.
    if (allowed.empty() || allowed.find(c) != std::string_view::npos || (!keep.empty() && c == keep)) out += c;
  });
  return out;
}

InputField::InputField(Toolkit& g) : Widget(g, TYPE_INPUT) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewInput(const PropsPtr& props) {
  if (!props) return nullptr;
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  // Without a theme the frame size is 0, and so are the sizes derived from it below.
  const double f = th ? th->widgetFrameSize : 0;
  auto field = std::make_shared<InputField>(*this);
  if (!adopt(field, props, "NewInput", std::round(2.1 * f), f, 9999, f)) return nullptr;
  // The touch handler opens and closes the native field through these.
  if (!openInput) openInput = [this](Widget& w) { _CreateInput(*this, w); };
  if (!closeInput) closeInput = [this] { _RemoveInput(*this); };
  finish(field, "--> Widgets.NewInput(): Created new input field '" + field->widgetName() + "'.");
  return field->valid() ? field : nullptr;
}

// [SECTION] Building and layout

bool InputField::built() const { return Left && Middle && Right && Shown && numChildren() >= kParts; }

// The members are cleared first, so that without a theme built() stays false and _update leaves
// the field alone. Insertion order must match the `Part` enum: border group, left, middle, right,
// text.
void InputField::_build() {
  Left = Middle = Right = nullptr;
  Shown = nullptr;
  const Theme* th = theme();
  if (!th) return;
  insert(std::make_shared<Group>());
  auto piece = [&](const char* frame, double anchorX) {
    SpritePtr s = gui.newSprite(th->Set, th->frameOf(frame));
    s->anchorX = anchorX;
    s->anchorY = 0;
    insert(s);
    return s;
  };
  // The right cap is anchored at its right edge, so the layout can place it at the full width
  // without subtracting its size.
  Left = piece("Frame_Input_L", 0);
  Middle = piece("Frame_Input_M", 0);
  Right = piece("Frame_Input_R", 1);
  // Drawn at twice the size and shown at half scale, for sharp text.
  Shown = std::make_shared<Text>(" ", TextStyle{});
  Shown->anchorX = 0;
  Shown->anchorY = 0.5;
  Shown->xScale = Shown->yScale = 0.5;
  insert(Shown);
}

void InputField::_update() {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double f = th->widgetFrameSize, w = Shape.W();

  TextStyle style;
  style.font = th->WidgetFont;
  // Doubled to offset the half scale that _build gives `Shown`: a font size of 20 is set at 40 and
  // appears as 20.
  style.size = 2 * p.num("fontSize", th->WidgetFontSize);
  style.color = p.has("textColor") ? p["textColor"].asColor() : th->colorOf("InputTextColor");
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);
  if (p.has("color")) {
    const Color c = p["color"].asColor();
    for (const SpritePtr& s : {Left, Middle, Right}) s->setFillColor({c.r, c.g, c.b, 1});
  }

  gui._AddBorder(*this);
  for (const SpritePtr& s : {Left, Middle, Right}) {
    s->setWidth(f);
    s->setHeight(f);
    s->y = 0;
  }
  // With f = 40 and w = 200 the left cap covers 0 to 40, the middle 40 to 160 and the right cap
  // 160 to 200. Below a width of 2f the middle shrinks to 0 instead of going negative.
  Left->x = 0;
  Middle->x = f;
  Middle->setWidth(std::max(0.0, w - 2 * f));
  Right->x = w;

  // The character filter is applied to the stored caption on every layout, so text given through
  // setText is filtered too. No length limit is passed here; `maxChars` is applied in _OnInput.
  const std::string& allowed = p.text("allowedChars");
  if (!allowed.empty())
    p.set("caption", filterInputText(p.text("caption"), allowed, std::nullopt, keyboardCursor));
  const std::string caption = p.text("caption");

  std::string shown = caption;
  // One star per UTF-8 character, not per byte, so a two-byte letter shows as a single star. Only
  // the shown text is masked; the caption stays readable.
  if (p["isSecure"].isTrue()) {
    shown.clear();
    utf8map(caption, [&](size_t, std::string_view c, size_t) {
      shown += !keyboardCursor.empty() && c == keyboardCursor ? std::string(c) : std::string("*");
    });
  }
  Shown->setStyle(style);
  Shown->setText(shown);
  gui._WrapGadgetText(*Shown, w - f - 4);
  Shown->x = th->InputMarginX;
  Shown->y = f / 2;

  // An open native field follows the caption. It gets the unmasked text, since it was told about
  // `isSecure` when it was opened.
  if (gui.Input.lock().get() == this && NativeField) NativeField->setText(caption);
}

// [SECTION] Methods

std::string InputField::getText() const {
  if (!valid()) return {};
  const std::string& caption = Props->text("caption");
  if (keyboardCursor.empty()) return caption;
  std::string text;
  utf8map(caption, [&](size_t, std::string_view c, size_t) {
    if (c != keyboardCursor) text += c;
  });
  // The caption itself keeps its cursor; only this copy is without it.
  return text;
}

void InputField::setText(const std::string& text) {
  if (!valid()) return;
  Props->set("caption", text);
  _update();
}

// [SECTION] The native field

void _CreateInput(Toolkit& gui, Widget& w) {
  InputField* field = asInput(&w);
  Engine* engine = Engine::current();
  if (!field || !field->valid() || !engine || !gui.Stage) return;
  // Holds the widget alive through the handlers called below, as gui.Input is only a weak
  // reference.
  const WidgetPtr keep = field->self();
  _RemoveInput(gui);
  // The other field's onBlur may have removed this one.
  if (!field->valid()) return;
  const Theme* th = field->theme();
  if (!th) return;
  const kx::Props& p = *field->Props;

  const WidgetPtr window = gui.GetHandle(p.text("myWindow"));
  // A field inside a valid window takes that window's scale; otherwise its own `scale` counts.
  const double s = window && window->valid() && window->typ == TYPE_WINDOW ? window->Props->num("scale", 1)
                                                                           : p.num("scale", 1);
  const double fontSize = p.num("fontSize", th->WidgetFontSize);
  // With a font size of 22 and s = 1, fh is 30, the box is centred at y = 40 and is 50 high, so it
  // spans 15 to 65.
  const double fh = fontSize + 8, bw = 0.8 * gui.deviceW, cy = (fh + 10) * s;
  const double vw = gui.host().vw, vh = gui.host().vh;

  // Set before the native field exists, because _OnInput and _RemoveInput find the open field
  // through it.
  gui.Input = keep;
  field->textAtOpening = p.text("caption");

  // One layer over everything, so that the backdrop goes just below it.
  field->InputLayer = newGroup(gui.Stage);
  // Balanced by releaseModal in _RemoveInput, so every way of closing must go through that
  // function.
  ++gui.numModals;
  gui.raiseFader();

  field->InputBox = newRoundedRect(field->InputLayer, gui.deviceW / 2, cy, bw, (fh + 20) * s, 8);
  field->InputBox->setFillColor({1, 1, 1, 0.5f});
  field->InputBox->setStroke(vw, {1, 1, 1, 0.75f});
  // A touch on the box or the field stays there; only one beside them ends the entry.
  field->InputBox->setTouchListener([](const TouchEvent&) { return true; });
  field->InputBox->setTapListener([](const TapEvent&) { return true; });

  const double nw = bw - 20, nh = 8 * vh;
  field->NativeField = newTextField(field->InputLayer, gui.deviceW / 2 - nw / 2, cy - nh / 2, nw, nh);
  field->NativeField->setTouchListener([](const TouchEvent&) { return true; });
  field->NativeField->setTapListener([](const TapEvent&) { return true; });
  field->NativeField->setFontSize(fontSize);
  field->NativeField->setSecure(p["isSecure"].isTrue());
  field->NativeField->setText(p.text("caption"));
  Toolkit* toolkit = &gui;
  field->NativeField->setUserInputListener([toolkit](const UserInputEvent& e) { _OnInput(*toolkit, e); });
  const TextFieldPtr native = field->NativeField;
  engine->setKeyboardFocus(native);
  // Code run by the focus change may close this entry or open another. The overlay members then no
  // longer belong to this call, so it stops; the same test follows onFocus.
  if (gui.Input.lock() != keep || !field->valid()) return;

  callInputHandler(*field, "onFocus", field->Props->text("caption"));
  if (gui.Input.lock() != keep || !field->valid()) return;

  TextStyle hintStyle;
  hintStyle.font = th->WidgetFont;
  hintStyle.size = 2 * fontSize;
  hintStyle.wrapWidth = 0.8 * gui.deviceW;
  hintStyle.color = {1, 1, 1, 1};
  field->Hint = newText(field->InputLayer, field->Props->text("quitCaption"), 0.1 * gui.deviceW,
                        cy + nh + 1 * vh, hintStyle);
  field->Hint->anchorX = field->Hint->anchorY = 0;
  field->Hint->xScale = field->Hint->yScale = 0.5 * s;
}

void _OnInput(Toolkit& gui, const UserInputEvent& e) {
  const WidgetPtr w = gui.Input.lock();
  InputField* field = asInput(w.get());
  // An event counts only if it comes from the native field now open; a late one from a closed
  // field is dropped.
  if (!field || !field->valid() || !field->NativeField || e.target != field->NativeField.get()) return;
  const kx::Props& p = *field->Props;
  field->set("caption", filterInputText(e.text, p.text("allowedChars"), maxCharsOf(p)));
  // Setting the caption may invalidate the widget, so it is tested again before its Props are
  // read.
  if (!field->valid()) return;

  if (e.phase == UserInputPhase::editing) {
    if (const Theme* th = field->theme(); th && field->Props->has("changeSound"))
      gui.playThemeSound(*th, (*field->Props)["changeSound"]);
    callInputHandler(*field, "onChange", field->Props->text("caption"));
  } else if (e.phase == UserInputPhase::ended || e.phase == UserInputPhase::submitted) {
    // Closes only while this field is still the open one; otherwise another field's entry would be
    // ended.
    if (gui.Input.lock() == w) _RemoveInput(gui);
  }
}

bool _RemoveInput(Toolkit& gui, bool restore) {
  const WidgetPtr w = gui.Input.lock();
  // Reset at once, so a nested call finds no open field and returns without releasing the modal
  // twice.
  gui.Input.reset();
  InputField* field = asInput(w.get());
  if (!field) return true;

  // Taken apart before any handler runs: onBlur may destroy the field or open another one.
  const GroupPtr layer = std::move(field->InputLayer);
  const TextFieldPtr native = std::move(field->NativeField);
  field->InputBox.reset();
  field->Hint.reset();
  // Read before the overlay is taken down.
  std::string result = native ? native->text() : field->getText();
  // A `notEmpty` field opened with "Bob" and then cleared gets "Bob" back; without that flag the
  // empty text is committed.
  if (restore || (result.empty() && field->valid() && (*field->Props)["notEmpty"].isTrue()))
    result = field->textAtOpening;

  Engine* engine = Engine::current();
  // Asked before the layer goes. The keyboard is let go only if this native field held it, so a
  // focus that has moved elsewhere is left alone.
  const bool focused = engine && native && engine->keyboardFocus() == native.get();
  // Detached first, so that removing the field or dropping its focus cannot send an event back
  // into _OnInput.
  if (native) native->setUserInputListener(nullptr);
  if (layer) layer->removeSelf();
  if (focused) engine->setKeyboardFocus(nullptr);
  gui.releaseModal();

  // The overlay and the modal count are cleared up even for a widget already removed; only the
  // commit and onBlur need a valid one.
  if (!field->valid()) return true;
  field->set("caption", result);
  if (field->valid()) callInputHandler(*field, "onBlur", field->Props->text("caption"));
  return true;
}

}  // namespace kx
