// The on-screen keyboard's default settings and layout, the building of its pages and keys, and
// the popups of alternate characters.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/utf8.h"

namespace kx {

namespace {

// Space between the popup's cells and its edge.
constexpr double kPopupPad = 4;

// [SECTION] The default layout

// A key: its label, then its alternates.
Value key(std::initializer_list<const char*> texts) {
  // The order is kept, since _CreateKeyPage takes the first text as the label and the rest as the
  // alternates, from left to right in the popup.
  Value::List k;
  for (const char* t : texts) k.emplace_back(t);
  return k;
}

Value page(bool allowCase, Value::List rows) {
  return makeProps({{"allowCase", allowCase}, {"rows", std::move(rows)}});
}

Value defaultLayout() {
  // Letters, with their case and accented alternates.
  const Value::List letters{
      Value::List{key({"Q", "1"}), key({"W", "2"}), key({"E", "È", "É", "3", "Ê", "Ë"}), key({"R", "4"}),
                  key({"T", "5"}), key({"Y", "Ÿ", "6", "Ý"}), key({"U", "Ù", "Ú", "7", "Û", "Ü"}),
                  key({"I", "Ì", "8", "Î", "Ï"}), key({"O", "Ø", "Ò", "Ó", "9", "Ô", "Õ", "Ö"}),
                  key({"P", "0"})},
      Value::List{key({"A", "À", "Á", "Â", "@", "Ã", "Ä", "Å", "Æ"}), key({"S", "#", "ß"}),
                  key({"D", "§", "&", "Ð"}), key({"F", "*"}), key({"G", "-"}), key({"H", "+"}),
                  key({"J", "="}), key({"K", "<", "(", "["}), key({"L", ">", ")", "]"})},
      Value::List{key({"SHIFT"}), key({"Z", "_"}), key({"X", "$", "€"}), key({"C", "Ç"}), key({"V", "'"}),
                  key({"B", ":"}), key({"N", ";", "Ñ"}), key({"M", "/"}), key({"DEL"})},
      Value::List{key({"PAGE2"}), key({"PAGE3"}), key({","}), key({"SPACE"}), key({".", ",", "!", "?"}),
                  key({"OK"}), key({"CLEAR"})},
  };
  // Digits and signs.
  const Value::List signs{
      Value::List{key({"1"}), key({"2"}), key({"3"}), key({"+"}), key({"-"}), key({"@", "%"}), key({"#"}),
                  key({"(", "<"}), key({")", ">"})},
      Value::List{key({"4"}), key({"5"}), key({"6"}), key({"*"}), key({"/"}), key({"%", "$", "€"}),
                  key({"?"}), key({"!"}), key({"'"})},
      Value::List{key({"7"}), key({"8"}), key({"9"}), key({","}), key({"="}), key({"_", "-"}),
                  key({":", ";"}), key({"DEL"})},
      Value::List{key({"PAGE1"}), key({"PAGE3"}), key({"0"}), key({"."}), key({"SPACE"}), key({"OK"}),
                  key({"CLEAR"})},
  };
  // The page takes allowCase false below. With true, _OnKeyTouch would type ":-D" as ":-d" while
  // the case is 0.
  const Value::List smileys{
      Value::List{key({":-)"}), key({";-)"}), key({":-p"}), key({":-/"}), key({":-("}), key({":-x"}),
                  key({":-*"})},
      Value::List{key({"8-)"}), key({"B-)"}), key({":-o"}), key({":-D"}), key({":-["}), key({"<3"}),
                  key({"DEL"})},
      Value::List{key({"PAGE1"}), key({"PAGE2"}), key({"SPACE"}), key({"OK"}), key({"CLEAR"})},
  };
  return makeProps(
      {{"page1", page(true, letters)}, {"page2", page(false, signs)}, {"page3", page(false, smileys)}});
}

// [SECTION] Key parts

ShapePtr box(const GroupPtr& parent, double x, double y, double w, double h, double radius, Color fill) {
  // A margin wider than the key would make a negative size, so sizes stop at 0. With both anchors
  // at 0, x and y are the box's top-left corner.
  ShapePtr s = newRoundedRect(parent, x, y, std::max(0.0, w), std::max(0.0, h), radius);
  s->anchorX = s->anchorY = 0;
  s->setFillColor(fill);
  return s;
}

// Drawn at twice its size and shown at half scale, for sharp letters.
TextPtr keyText(const GroupPtr& parent, const std::string& text, double x, double y, const std::string& font,
                double size, Color color) {
  TextStyle style;
  style.font = font;
  style.size = 2 * size;
  style.color = color;
  TextPtr t = newText(parent, text, x, y, style);
  t->xScale = t->yScale = 0.5;
  return t;
}

Color colorSetting(const Props& p, std::string_view key, Color fallback) {
  return p[key].asColor(fallback);
}

// The width, then the colour, of the key outline.
struct Stroke {
  double width = 2;
  Color color{1, 1, 1, 0.2f};
};
Stroke strokeSetting(const Props& p) {
  Stroke s;
  const Value& v = p["keyStroke"];
  if (!v.isList() || v.asList().empty()) return s;
  const Value::List& l = v.asList();
  s.width = l[0].asNumber(s.width);
  if (l.size() >= 4)
    s.color = {float(l[1].asNumber()), float(l[2].asNumber()), float(l[3].asNumber()),
               float(l.size() >= 5 ? l[4].asNumber(1) : 1)};
  return s;
}

// Units of a row: SPACE is four keys wide, SHIFT, DEL and OK two, every other key one.
int unitsOf(const std::string& label) {
  // Only the proportions within a row count, because each row is stretched to the full width. The
  // default bottom row of letters has 1 + 1 + 1 + 4 + 1 + 2 + 1 = 11 units, and the row above it
  // also 2 + 7 + 2 = 11, so their keys line up.
  if (label == "SPACE") return 4;
  if (label == "SHIFT" || label == "DEL" || label == "OK") return 2;
  return 1;
}

bool isDigit(const std::string& label) {
  return label.size() == 1 && label[0] >= '0' && label[0] <= '9';
}

// A key's texts: its label and its alternates; a bare text is a key without alternates.
std::vector<std::string> keyTexts(const Value& v) {
  // A value that is neither text nor list gives no texts, and _CreateKeyPage leaves such a key
  // out. Inside a list, a number is turned into its text, so a layout may write digits unquoted.
  std::vector<std::string> texts;
  if (v.isText()) texts.push_back(v.asText());
  if (v.isList())
    for (const Value& t : v.asList()) texts.push_back(t.isText() ? t.asText() : t.toText());
  return texts;
}

}  // namespace

Props keyboardDefaults() {
  // There is no "fontSize" here on purpose of the lookup in _CreateKeyPage, which falls back to
  // the theme's KeyboardFontSize. The numbers under "icons" are frames of the theme's icon sheet.
  return Props{
      {"height", "50%"},
      {"align", "bottom"},
      {"cursor", "|"},
      {"case", 0},
      {"glossy", true},
      {"margin", 4},
      {"subTextDelay", 350},
      {"subTextSize", 45},
      {"corners", 2},
      {"bgColor", Value::List{0.1, 0.1, 0.15, 0.85}},
      {"charColor1", Value::List{1.0, 1.0, 1.0, 1.0}},
      {"charColor2", Value::List{1.0, 0.8, 0.5, 0.8}},
      {"keyColor1", Value::List{0.4, 0.4, 0.45, 0.75}},
      {"keyColor2", Value::List{0.2, 0.2, 0.25, 0.75}},
      {"keyStroke", Value::List{2.0, 1.0, 1.0, 1.0, 0.2}},
      {"pressColor", Value::List{1.0, 1.0, 1.0, 0.5}},
      {"layout", defaultLayout()},
      {"icons", makeProps({{"SHIFT", 64},
                           {"OK", 63},
                           {"DEL", 62},
                           {"SPACE", 61},
                           {"CLEAR", 59},
                           {"PAGE1", 57},
                           {"PAGE2", 60},
                           {"PAGE3", 58}})},
  };
}

bool isKeyboardCommand(std::string_view label) {
  // The match is exact and minds the case: a key labelled "Shift" types that word. _OnKeyTouch
  // also asks this about a chosen alternate, so an alternate "DEL" deletes.
  for (const char* c : {"SHIFT", "DEL", "OK", "SPACE", "CLEAR", "PAGE1", "PAGE2", "PAGE3"})
    if (label == c) return true;
  return false;
}

std::string keyboardLower(std::string_view text) {
  std::string out;
  utf8map(text, [&](size_t, std::string_view c, size_t) { out += utf8lower(c); });
  return out;
}

// [SECTION] Building a page

void Toolkit::_CreateKeyPage(OnScreenKeyboard& kb, int n, const Value& layout) {
  const Theme* th = theme(kb.themeName);
  const PropsPtr pageRecord = layout.asRecord();
  // The conditional makes a temporary in either branch, and binding it to a const reference keeps
  // it alive to the end of the function.
  const Value& rowsValue = pageRecord ? (*pageRecord)["rows"] : Value();
  // The page's entry in kb.Pages is set only further down, so after this return it stays as it
  // was.
  if (!th || !rowsValue.isList() || rowsValue.asList().empty()) {
    if (host_.console) host_.console("!!! WIDGET ERROR: Keyboard_Show(): Invalid layout specified.");
    return;
  }
  const Props& p = *kb.Props;
  const Value::List& rows = rowsValue.asList();
  const bool allowCase = (*pageRecord)["allowCase"].truthy();
  // Each row's height includes the margin under its keys, and one more margin lies above the first
  // row. With a height of 404, a margin of 4 and four rows, rh is 100: the faces are 96 high,
  // start at 4, 104, 204 and 304, and leave 4 free at the bottom.
  const double m = p.num("margin", 4), rh = (kb.K - m) / double(rows.size());
  const double fontSize = p.num("fontSize", th->KeyboardFontSize), S = p.num("subTextSize", 45);
  const double corners = p.num("corners", 2), c = std::ceil(corners / 2);
  const Color char1 = colorSetting(p, "charColor1", {1, 1, 1, 1});
  const Color char2 = colorSetting(p, "charColor2", {1, 0.8f, 0.5f, 0.8f});
  const Color key1 = colorSetting(p, "keyColor1", {0.4f, 0.4f, 0.45f, 0.75f});
  const Color key2 = colorSetting(p, "keyColor2", {0.2f, 0.2f, 0.25f, 0.75f});
  const Stroke stroke = strokeSetting(p);
  const PropsPtr icons = p["icons"].asRecord();

  GroupPtr pageGroup = newGroup(kb.Group);
  // Page numbers start at 1 and the array at 0; n must be 1 to 3.
  kb.Pages[n - 1] = pageGroup;

  for (size_t r = 0; r < rows.size(); ++r) {
    // A skipped row still takes up its height, because rh and y count every entry of the list.
    if (!rows[r].isList()) continue;
    // The row is read in full before any key is made, as the width of one unit depends on the
    // units of all its keys.
    std::vector<std::vector<std::string>> keys;
    int units = 0;
    for (const Value& k : rows[r].asList()) {
      std::vector<std::string> texts = keyTexts(k);
      if (texts.empty()) continue;
      units += unitsOf(texts[0]);
      keys.push_back(std::move(texts));
    }
    // A row without usable keys would divide by zero below.
    if (units == 0) continue;
    // Works like the row height: at a screen width of 324 and a margin of 4, a row of 10 units
    // gets 32 per unit. Its faces are 28 wide, and the last one ends at 320.
    const double unit = (physicalW - m) / units;
    double x = m;
    for (std::vector<std::string>& texts : keys) {
      auto k = std::make_shared<KeyboardKey>();
      k->label = texts[0];
      k->alternates.assign(texts.begin() + 1, texts.end());
      k->takesCase = allowCase;
      k->kw = unit * unitsOf(k->label);
      k->rh = rh;
      k->margin = m;
      k->subTextSize = S;
      k->x = x;
      k->y = m + double(r) * rh;
      x += k->kw;
      pageGroup->insert(k);
      const bool command = isKeyboardCommand(k->label);
      const Color keyColor = command || isDigit(k->label) ? key2 : key1;
      // Only the letters of an allowCase page follow the case.
      auto followCase = [&](const TextPtr& t, const std::string& written) {
        // The written form is kept next to the text object, so the capital can be shown again
        // after the text was lower-cased.
        if (allowCase && !command) kb.CaseTexts.push_back({t, written});
      };

      k->Face = box(k, 0, 0, k->faceWidth(), k->faceHeight(), corners, keyColor);
      k->Face->setStroke(stroke.width, stroke.color);
      // Face and Spacer must stay the first two parts: _OnKeyTouch inserts the press overlay at
      // index 2, which puts it above them and under the label.
      k->Spacer = newGroup(k);

      // Any label can have an icon, not just a command. A missing entry, a zero or a value that is
      // no number leaves the key with its text.
      const Value& iconFrame = icons ? (*icons)[k->label] : Value();
      if (iconFrame.isNumber() && iconFrame.asNumber() > 0) {
        k->Icon = newSprite(th->SetIcons, int(iconFrame.asNumber()));
        k->insert(k->Icon);
        k->Icon->setFillColor(char1);
        const double h = k->Icon->height();
        // Icons are shrunk to the face but never enlarged: on a face 96 high, an icon of 128 gets
        // 0.75 and one of 64 stays at 1.
        k->Icon->xScale = k->Icon->yScale = h > 0 ? std::min(1.0, k->faceHeight() / h) : 1;
        k->Icon->x = k->kw / 2;
        k->Icon->y = rh / 2 - m / 2;
      } else {
        k->Label = keyText(k, k->label, k->kw / 2, rh / 2, th->KeyboardFont, fontSize, char1);
        followCase(k->Label, k->label);
      }

      const size_t a = k->alternates.size();
      if (a >= 1) {
        const std::string& middle = k->alternates[(a + 1) / 2 - 1];
        k->Hint = keyText(k, middle, k->kw - m, m, th->KeyboardFont, 0.75 * fontSize, char2);
        k->Hint->anchorX = 1;
        k->Hint->anchorY = 0;
        followCase(k->Hint, middle);
      }

      if (p["glossy"].truthy())
        k->Gloss = box(k, c + 1, c + 1, k->kw - m - 2 * c - 1, 0.3 * rh, c, {1, 1, 1, 0.25f});

      // Unlike the icon above, this sprite is scaled up as well as down to the face's height. A
      // layout may hold several SHIFT keys, so their sprites are collected in a list.
      if (k->label == "SHIFT") {
        k->ShiftIcon = newSprite(th->Set, th->frameOf("Frame_PressHighlight"));
        k->insert(k->ShiftIcon);
        const double h = k->ShiftIcon->height();
        k->ShiftIcon->xScale = k->ShiftIcon->yScale = h > 0 ? k->faceHeight() / h : 1;
        k->ShiftIcon->x = k->kw / 2;
        k->ShiftIcon->y = rh / 2;
        k->ShiftIcon->blendMode = BlendMode::screen;
        k->ShiftIcon->setFillColor({0.8f, 0.8f, 1, 1});
        kb.ShiftIcons.push_back(k->ShiftIcon);
      }

      if (a >= 1) {
        // Five alternates at a size of 45 make a panel of 233 by 53. The popup's origin is the
        // first cell's corner, so the panel starts at -kPopupPad on both axes. onPopup and
        // showSubText compute the same size and must change along with this.
        const double w = double(a) * S + 2 * kPopupPad, h = S + 2 * kPopupPad;
        k->Popup = newGroup(k);
        box(k->Popup, 0, -8, w, h, corners, {0, 0, 0, 0.4f});
        // The face takes the key's colour with full alpha, so the keys beneath do not show
        // through.
        ShapePtr face =
            box(k->Popup, -kPopupPad, -kPopupPad, w, h, corners, {keyColor.r, keyColor.g, keyColor.b, 1});
        face->setStroke(stroke.width, stroke.color);
        // Added before the characters so that it is drawn behind them.
        k->PopupMarker = box(k->Popup, 0, 0, S, S, corners, {1, 1, 1, 0.25f});
        for (size_t i = 0; i < a; ++i) {
          TextPtr t =
              keyText(k->Popup, k->alternates[i], S / 2 + double(i) * S, S / 2, th->KeyboardFont, S, char1);
          followCase(t, k->alternates[i]);
        }
        k->hideSubText();
      }

      // The key owns its listener, so a shared pointer captured here would keep the key alive
      // forever. The lock inside holds the key for the length of the call, even if the touch
      // removes the keyboard.
      std::weak_ptr<KeyboardKey> weak = k;
      k->setTouchListener([this, weak](const TouchEvent& e) {
        const KeyboardKeyPtr held = weak.lock();
        return held ? _OnKeyTouch(*held, e) : false;
      });
    }
  }
}

// [SECTION] Popups

int KeyboardKey::cellAt(double px) const {
  const int a = int(alternates.size());
  // At a size of 45, px = 100 lies in cell 3. Points on the padding or beyond the ends go to the
  // nearest cell, so callers can use cell - 1 as an index once they know there are alternates. The
  // inner max keeps the clamp's bounds in order when there are none.
  return std::clamp(int(std::floor(px / subTextSize)) + 1, 1, std::max(a, 1));
}

bool KeyboardKey::onPopup(double px, double py) const {
  if (!popupShown()) return false;
  const double w = double(alternates.size()) * subTextSize + 2 * kPopupPad, h = subTextSize + 2 * kPopupPad;
  // The padding counts as part of the popup: with one alternate of size 45, x may run from -4 to
  // 49.
  return px >= -kPopupPad && px <= w - kPopupPad && py >= -kPopupPad && py <= h - kPopupPad;
}

void KeyboardKey::showSubText(double screenLeft, double screenRight, double screenTop) {
  if (!Popup) return;
  // Above the other keys of its page.
  if (Group* page = parent()) page->insert(shared_from_this());
  const double S = subTextSize, w = double(alternates.size()) * S + 2 * kPopupPad;
  Popup->isVisible = true;
  // Undoes the tiny scale that hideSubText leaves behind.
  Popup->xScale = Popup->yScale = 1;
  // Centred over the face, its bottom 4 units below the key's top, so that it overlaps the key.
  double px = faceWidth() / 2 - w / 2 + kPopupPad;
  double py = 4 - S - kPopupPad;
  // The edges are in content coordinates and px and py in the key's own, so the key's position is
  // added for each test and subtracted from each result. With an edge at 320, a key at 292 and a
  // panel 233 wide, px becomes -201 and the panel ends exactly at 320. At the left edge it stops
  // one key margin inside.
  const Vec2 origin = localToContent(0, 0);
  if (origin.x + px - kPopupPad + w > screenRight)
    px = screenRight - origin.x - w + kPopupPad;
  else if (origin.x + px - kPopupPad < screenLeft)
    px = screenLeft + margin - origin.x + kPopupPad;
  // Without room above, the panel opens 4 units below the face instead.
  if (origin.y + py - kPopupPad < screenTop) py = faceHeight() + 4 + kPopupPad;
  Popup->x = px;
  Popup->y = py;
  if (PopupMarker) PopupMarker->isVisible = false;
}

void KeyboardKey::hideSubText() {
  if (!Popup) return;
  Popup->x = Popup->y = 0;
  // The scale is tiny but not 0: _OnKeyTouch converts points to the popup's coordinates even while
  // it is hidden, and a scale of 0 has no inverse.
  Popup->xScale = Popup->yScale = 0.001;
  Popup->isVisible = false;
}

}  // namespace kx
