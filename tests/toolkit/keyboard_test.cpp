// The on-screen keyboard: its pages and keys, what each key types in each case, shift and caps
// lock, the long-press popups, delete with repeat, CLEAR and OK, the cursor, closing by a touch
// beside it, its target going away, and a tap on an input field on a touch screen. Every touch goes
// through the engine, as a finger's would.
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/input.h"
#include "toolkit/utf8.h"

namespace kx::testing {
namespace {

bool sameColor(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(KeyboardLower, LowersLettersAndTheAccentedCapitals) {
  const std::pair<const char*, const char*> cases[] = {
      {"Q", "q"}, {"È", "è"}, {"À", "à"}, {"Þ", "þ"}, {"×", "÷"},     {"Ÿ", "ÿ"}, {"Ö", "ö"},
      {"ß", "ß"}, {"è", "è"}, {"3", "3"}, {"€", "€"}, {":-D", ":-d"}, {"", ""},
  };
  for (const auto& [written, lower] : cases) EXPECT_EQ(keyboardLower(written), lower) << written;
}

class KeyboardTest : public ToolkitFixture {
 protected:
  // The player's name field near the top, recording its events.
  std::shared_ptr<InputField> field(Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"},
                            {"name", "INP"},
                            {"x", 100},
                            {"y", 100},
                            {"width", 400},
                            {"caption", "Anna"},
                            {"onFocus", recorder("focus")},
                            {"onChange", recorder("change")},
                            {"onBlur", recorder("blur")},
                            {"onOK", recorder("fieldOK")}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::dynamic_pointer_cast<InputField>(gui_->NewInput(p));
  }
  // A keyboard that has slid in, reporting its keys.
  PropsPtr show(Props extra = {}) {
    PropsPtr p = makeProps({{"onType", recorder("type")}, {"onOK", recorder("ok")}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    gui_->Keyboard_Show(p);
    frames(12);
    return p;
  }
  Handler recorder(const std::string& what) {
    return Handler([this, what](const WidgetEvent& e) {
      events_.push_back(what + ":" + e.value.toText());
      times_.push_back(engine_->now());
    });
  }
  OnScreenKeyboard& kb() { return *gui_->Keyboard; }
  // The first key of that label on a page (the shown one without a number).
  KeyboardKeyPtr key(const std::string& label, int page = 0) {
    const GroupPtr& g = kb().Pages[(page ? page : kb().page) - 1];
    if (g)
      for (const DisplayObjectPtr& child : g->children())
        if (auto k = std::dynamic_pointer_cast<KeyboardKey>(child); k && k->label == label) return k;
    ADD_FAILURE() << "no key " << label;
    return nullptr;
  }
  Vec2 centre(const KeyboardKey& k) { return k.localToContent(k.faceWidth() / 2, k.faceHeight() / 2); }
  void press(const std::string& label) {
    const Vec2 at = centre(*key(label));
    touch(TouchPhase::began, at.x, at.y);
    frames(1);
  }
  void lift(double x, double y, TouchPhase phase = TouchPhase::ended) {
    touch(phase, x, y);
    frames(1);
  }
  void tap(const std::string& label) {
    const Vec2 at = centre(*key(label));
    press(label);
    lift(at.x, at.y);
  }
  // What the settings' onType heard, in order.
  std::vector<std::string> typed() const {
    std::vector<std::string> out;
    for (const std::string& e : events_)
      if (e.rfind("type:", 0) == 0) out.push_back(e.substr(5));
    return out;
  }
  int caseNow() { return int(kb().Props->num("case")); }
  std::vector<std::string> events_;
  std::vector<double> times_;
};

// [SECTION] Building

TEST_F(KeyboardTest, SitsAtTheBottomWithThreePagesOfKeysInUnits) {
  show();
  ASSERT_TRUE(gui_->Keyboard_Open());
  // K is half the screen; the keyboard has slid in to its place.
  EXPECT_DOUBLE_EQ(kb().K, 640);
  EXPECT_DOUBLE_EQ(kb().Group->y, 1280 - 640);
  for (const GroupPtr& page : kb().Pages) ASSERT_TRUE(page);
  EXPECT_TRUE(kb().Pages[0]->isVisible);
  EXPECT_FALSE(kb().Pages[1]->isVisible);

  const double m = 4;
  const Props& defaults = gui_->KeyboardDefaults;
  struct Case {
    int page;
    const char* label;
    double units, rowUnits;
    int row, rows;
    const char* color;
  } cases[] = {
      {1, "Q", 1, 10, 0, 4, "keyColor1"},     {1, "A", 1, 9, 1, 4, "keyColor1"},
      {1, "SHIFT", 2, 11, 2, 4, "keyColor2"}, {1, "DEL", 2, 11, 2, 4, "keyColor2"},
      {1, "SPACE", 4, 11, 3, 4, "keyColor2"}, {1, "OK", 2, 11, 3, 4, "keyColor2"},
      {2, "1", 1, 9, 0, 4, "keyColor2"},      {2, "+", 1, 9, 0, 4, "keyColor1"},
      {2, "0", 1, 11, 3, 4, "keyColor2"},     {3, ":-)", 1, 7, 0, 3, "keyColor1"},
      {3, "SPACE", 4, 9, 2, 3, "keyColor2"},
  };
  for (const Case& c : cases) {
    const KeyboardKeyPtr k = key(c.label, c.page);
    ASSERT_TRUE(k) << c.label;
    const double rh = (640 - m) / c.rows;
    EXPECT_DOUBLE_EQ(k->kw, c.units * (720 - m) / c.rowUnits) << c.label;
    EXPECT_DOUBLE_EQ(k->y, m + c.row * rh) << c.label;
    EXPECT_DOUBLE_EQ(k->Face->width(), k->kw - m) << c.label;
    EXPECT_DOUBLE_EQ(k->Face->height(), rh - m) << c.label;
    EXPECT_TRUE(sameColor(std::get<SolidFill>(k->Face->fill()).color, defaults[c.color].asColor()))
        << c.label;
  }
  // Commands show their icons; letters their text, hint and popup.
  const Theme& th = *gui_->theme("theme_1");
  EXPECT_EQ(key("SHIFT", 1)->Icon->getFrame(), 64);
  EXPECT_EQ(key("PAGE3", 2)->Icon->getFrame(), 58);
  const KeyboardKeyPtr e = key("E", 1);
  EXPECT_EQ(e->Label->text(), "e");
  EXPECT_EQ(e->Label->style().font, th.KeyboardFont);
  EXPECT_EQ(e->Label->style().size, 2 * th.KeyboardFontSize);
  EXPECT_DOUBLE_EQ(e->Label->xScale, 0.5);
  EXPECT_EQ(e->Hint->text(), "3");
  EXPECT_DOUBLE_EQ(e->Hint->x, e->kw - m);
  ASSERT_TRUE(e->Popup);
  EXPECT_FALSE(e->Popup->isVisible);
  EXPECT_TRUE(key("Q", 1)->Popup);
  EXPECT_EQ(key("1", 2)->Popup, nullptr);
}

TEST_F(KeyboardTest, RefusesWithoutATheme_AndWorksWithoutAValidTarget) {
  gui_->UnloadTheme("theme_1");
  gui_->Keyboard_Show(makeProps());
  EXPECT_FALSE(gui_->Keyboard_Open());
  EXPECT_TRUE(
      printed("!!! WIDGET ERROR: Keyboard_Show(): At least one theme must be loaded to use the keyboard."));

  boot(0);
  auto button = gui_->NewButton(makeProps({{"theme", "theme_1"}, {"name", "BUT"}}));
  show({{"target", "NOBODY"}});
  EXPECT_FALSE(printed("!!! WIDGET ERROR: Keyboard_Show(): Specified target widget does not exist."));
  // Printed whatever the log level.
  show({{"target", "BUT"}});
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Keyboard_Show(): Specified target must be a Zarvel input text."));
  ASSERT_TRUE(gui_->Keyboard_Open());
  tap("W");
  EXPECT_EQ(typed(), std::vector<std::string>{"w"});
}

TEST_F(KeyboardTest, AnEmptyPageIsLeftOut_AndAPageKeyForAMissingPageShowsNone) {
  boot(0);
  const Value::List row{Value::List{"X"}, Value::List{"PAGE2"}};
  const PropsPtr layout =
      makeProps({{"page1", makeProps({{"allowCase", true}, {"rows", Value::List{Value(row)}}})},
                 {"page2", makeProps({{"rows", Value::List{}}})}});
  show({{"layout", layout}});
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Keyboard_Show(): Invalid layout specified."));
  EXPECT_FALSE(kb().Pages[1]);
  // One row of two units: each key half the width.
  EXPECT_DOUBLE_EQ(key("X")->kw, (720 - 4) / 2.0);
  tap("PAGE2");
  EXPECT_FALSE(kb().Pages[0]->isVisible);
  EXPECT_EQ(kb().page, 2);
}

// [SECTION] Typing

TEST_F(KeyboardTest, EachKeyTypesItsCharacterByPageAndCase) {
  auto in = field({{"caption", ""}});
  show({{"target", "INP"}, {"cursor", ""}});
  struct Case {
    int page, keyCase;
    const char* label;
    const char* typed;
  } cases[] = {
      {1, 0, "Q", "q"},     {1, 2, "Q", "Q"},   {1, 1, "M", "M"},     {1, 0, ",", ","},
      {1, 0, "SPACE", " "}, {2, 0, "1", "1"},   {2, 2, "@", "@"},     {2, 0, "_", "_"},
      {3, 0, ":-D", ":-D"}, {3, 2, "<3", "<3"}, {3, 0, "SPACE", " "},
  };
  std::string text;
  for (const Case& c : cases) {
    gui_->Keyboard_ShowPage(c.page);
    gui_->Keyboard_ChangeCase(c.keyCase);
    events_.clear();
    tap(c.label);
    text += c.typed;
    EXPECT_EQ(typed(), std::vector<std::string>{c.typed}) << c.label << " case " << c.keyCase;
    EXPECT_EQ(in->getText(), text) << c.label;
    // Each character is one change of the field, with its text.
    EXPECT_EQ(events_.back(), "change:" + text) << c.label;
  }
}

TEST_F(KeyboardTest, ShiftIsOneShot_TwiceIsCapsLock_AThirdTimeLowerCase) {
  auto in = field({{"caption", ""}});
  show({{"target", "INP"}, {"cursor", ""}});
  const SpritePtr indicator = key("SHIFT")->ShiftIcon;
  EXPECT_FALSE(indicator->isVisible);
  tap("SHIFT");
  EXPECT_EQ(caseNow(), 1);
  EXPECT_TRUE(indicator->isVisible);
  EXPECT_DOUBLE_EQ(indicator->alpha, 0.5);
  EXPECT_EQ(key("A")->Label->text(), "A");
  tap("A");
  tap("A");
  EXPECT_EQ(in->getText(), "Aa");
  EXPECT_EQ(caseNow(), 0);
  EXPECT_EQ(key("A")->Label->text(), "a");

  tap("SHIFT");
  tap("SHIFT");
  EXPECT_EQ(caseNow(), 2);
  EXPECT_DOUBLE_EQ(indicator->alpha, 1);
  tap("B");
  tap("B");
  EXPECT_EQ(in->getText(), "AaBB");
  tap("SHIFT");
  EXPECT_EQ(caseNow(), 0);
  EXPECT_FALSE(indicator->isVisible);
  // Out of range is lower case.
  gui_->Keyboard_ChangeCase(7);
  EXPECT_EQ(caseNow(), 0);
}

TEST_F(KeyboardTest, HoldingAKeyOpensItsPopup_SlidingToACellTypesThatAlternate) {
  show();
  const KeyboardKeyPtr e = key("E");
  const Vec2 at = centre(*e);
  press("E");
  // 350 ms: ten frames more are 333 ms, eleven are 367.
  frames(10);
  EXPECT_FALSE(e->popupShown());
  frames(1);
  ASSERT_TRUE(e->popupShown());
  EXPECT_EQ(e->Hint->text(), "3");
  std::vector<std::string> letters;
  for (const DisplayObjectPtr& o : e->Popup->children())
    if (auto t = std::dynamic_pointer_cast<Text>(o)) letters.push_back(t->text());
  EXPECT_EQ(letters, (std::vector<std::string>{"è", "é", "3", "ê", "ë"}));
  // Over the key, overlapping it, inside the screen; above the other keys of the page.
  const Bounds popup = e->Popup->contentBounds();
  EXPECT_LT(popup.yMin, e->Face->contentBounds().yMin);
  EXPECT_GT(popup.yMax, e->Face->contentBounds().yMin);
  EXPECT_GE(popup.xMin, 0);
  EXPECT_EQ(kb().Pages[0]->children().back(), e);
  EXPECT_FALSE(e->PopupMarker->isVisible);

  // To the middle of the third cell.
  const Vec2 third = e->Popup->localToContent(2.5 * e->subTextSize, e->subTextSize / 2);
  touch(TouchPhase::moved, third.x, third.y);
  frames(1);
  EXPECT_TRUE(e->PopupMarker->isVisible);
  EXPECT_DOUBLE_EQ(e->PopupMarker->x, 2 * e->subTextSize);
  lift(third.x, third.y);
  EXPECT_EQ(typed(), std::vector<std::string>{"3"});
  EXPECT_FALSE(e->popupShown());

  // A short press types the letter and opens nothing.
  press("E");
  lift(at.x, at.y);
  frames(12);
  EXPECT_FALSE(e->popupShown());
  EXPECT_EQ(typed(), (std::vector<std::string>{"3", "e"}));
}

TEST_F(KeyboardTest, PopupsStayOnScreen) {
  show({{"align", "top"}, {"height", 400}});
  EXPECT_DOUBLE_EQ(kb().Group->y, 0);
  // A's popup would pass the left edge, O's the right; row one (O, E) of a top keyboard has no room
  // above, so its popups open below the key.
  for (const auto& [label, below] : {std::pair{"A", false}, {"O", true}, {"E", true}}) {
    const KeyboardKeyPtr k = key(label);
    press(label);
    frames(11);
    ASSERT_TRUE(k->popupShown()) << label;
    // The popup's face (its shadow may pass the edge).
    const Bounds b = k->Popup->childAt(1)->contentBounds();
    EXPECT_GE(b.xMin, 0) << label;
    EXPECT_LE(b.xMax, 720) << label;
    EXPECT_EQ(b.yMin > k->Face->contentBounds().yMax, below) << label;
    EXPECT_GE(b.yMin, 0) << label;
    lift(0, 0, TouchPhase::cancelled);
  }
}

TEST_F(KeyboardTest, AReleaseBesideTheFaceTypesWithinTheKeysWidthOnly_ACancelledTouchNothing) {
  show();
  const KeyboardKeyPtr g = key("G");
  const Vec2 below = g->localToContent(g->faceWidth() / 2, g->faceHeight() + 30);
  press("G");
  lift(below.x, below.y);
  const Vec2 right = g->localToContent(g->faceWidth() + 30, g->faceHeight() / 2);
  press("G");
  lift(right.x, right.y);
  const Vec2 at = centre(*g);
  press("G");
  lift(at.x, at.y, TouchPhase::cancelled);
  EXPECT_EQ(typed(), std::vector<std::string>{"g"});
  EXPECT_FALSE(g->PressOverlay);
}

TEST_F(KeyboardTest, HoldingDeleteRemovesOneAtOnce_OneAt600ms_ThenOneEvery100ms) {
  auto in = field({{"caption", "abcdefghiä"}});
  show({{"target", "INP"}, {"cursor", ""}});
  ASSERT_EQ(events_.size(), 1u);  // the field's focus
  const KeyboardKeyPtr del = key("DEL");
  press("DEL");
  EXPECT_TRUE(del->PressOverlay);
  EXPECT_EQ(in->getText(), "abcdefghi");
  // 30 frames: one second.
  frames(30);
  const Vec2 at = centre(*del);
  lift(at.x, at.y);
  std::vector<double> after;
  for (size_t i = 0; i < events_.size(); ++i)
    if (events_[i] == "type:DEL") after.push_back(std::round(times_[i] - times_[1]));
  EXPECT_EQ(after, (std::vector<double>{0, 600, 700, 800, 900, 1000}));
  EXPECT_EQ(in->getText(), "abcd");
  // Released, it stops.
  frames(10);
  EXPECT_EQ(in->getText(), "abcd");

  // A tap too short for any frame between its press and its release still deletes one.
  const Vec2 d = centre(*del);
  touch(TouchPhase::began, d.x, d.y);
  touch(TouchPhase::ended, d.x, d.y);
  frames(1);
  EXPECT_EQ(in->getText(), "abc");
  // On an empty text it deletes nothing, and still reports the key.
  in->setText("");
  events_.clear();
  tap("DEL");
  EXPECT_EQ(in->getText(), "");
  EXPECT_EQ(typed(), std::vector<std::string>{"DEL"});
}

TEST_F(KeyboardTest, ClearEmptiesTheTarget_OkClosesAndTheTargetKeepsItsText) {
  auto in = field();
  show({{"target", "INP"}});
  EXPECT_EQ(events_.front(), "focus:Anna");
  tap("CLEAR");
  EXPECT_EQ(in->getText(), "");
  EXPECT_EQ(typed(), std::vector<std::string>{"CLEAR"});
  EXPECT_EQ(events_.back(), "change:");
  tap("Z");
  events_.clear();
  const PropsPtr settings = kb().Props;
  tap("OK");
  // The settings' onOK, then the field's; the keyboard slides out, then lets the field go.
  EXPECT_EQ(events_, (std::vector<std::string>{"ok:OK", "fieldOK:z"}));
  EXPECT_TRUE(gui_->Keyboard_Open());
  frames(1);
  EXPECT_GT(kb().Group->y, 640);
  frames(11);
  EXPECT_FALSE(gui_->Keyboard_Open());
  EXPECT_EQ(events_.back(), "blur:z");
  EXPECT_EQ(in->Props->text("caption"), "z");
  EXPECT_TRUE(in->keyboardCursor.empty());
  EXPECT_TRUE(settings->empty());
}

TEST_F(KeyboardTest, ATargetThatMustNotBeEmptyGetsBackItsTextWhenLeftEmpty) {
  auto in = field({{"notEmpty", true}});
  show({{"target", in}});
  tap("CLEAR");
  gui_->Keyboard_Remove();
  EXPECT_EQ(in->getText(), "Anna");
  EXPECT_EQ(events_.back(), "blur:Anna");
}

TEST_F(KeyboardTest, TheCursorBlinksInTheTargetButIsNeverItsText) {
  auto in = field({{"isSecure", true}});
  show({{"target", "INP"}});
  int on = 0, off = 0;
  for (int i = 0; i < 40; ++i) {
    frames(1);
    const bool shown = in->Props->text("caption") == "Anna|";
    EXPECT_EQ(shown, std::sin(engine_->now() * 0.01) > 0) << i;
    (shown ? on : off)++;
    EXPECT_EQ(in->getText(), "Anna");
    EXPECT_EQ(in->Shown->text(), shown ? "****|" : "****");
  }
  EXPECT_GT(on, 0);
  EXPECT_GT(off, 0);
  // Typing keeps it where it is, at the end.
  while (in->Props->text("caption") != "Anna|") frames(1);
  tap("B");
  EXPECT_EQ(in->Props->text("caption"), std::sin(engine_->now() * 0.01) > 0 ? "Annab|" : "Annab");
  gui_->Keyboard_Remove();
  EXPECT_EQ(in->Props->text("caption"), "Annab");
}

TEST_F(KeyboardTest, TypingStopsAtTheTargetsLimit_AndKeepsToItsCharacters) {
  auto in =
      field({{"caption", "abcdefghi"}, {"maxChars", 10}, {"allowedChars", "abcdefghijklmnopqrstuvwxyz"}});
  show({{"target", "INP"}, {"cursor", ""}});
  tap("J");
  tap("K");
  EXPECT_EQ(in->getText(), "abcdefghij");
  tap("DEL");
  tap(",");
  EXPECT_EQ(in->getText(), "abcdefghi");
}

// [SECTION] Closing

TEST_F(KeyboardTest, ATouchAboveTheKeyboardClosesItAndReachesNothingElse) {
  int pressed = 0, tapped = 0;
  gui_->NewButton(makeProps({{"theme", "theme_1"},
                             {"name", "BUT"},
                             {"x", 100},
                             {"y", 300},
                             {"width", 300},
                             {"onPress", Handler([&](const WidgetEvent&) { ++pressed; })},
                             {"onRelease", Handler([&](const WidgetEvent&) { ++pressed; })}}));
  ShapePtr under = newRect(nullptr, 0, 0, 720, 1280);
  under->anchorX = under->anchorY = 0;
  under->setTapListener([&](const TapEvent&) { return ++tapped > 0; });
  engine_->stage()->insert(0, under);
  show();
  // Between the keys, inside the band: swallowed, the keyboard stays.
  const KeyboardKeyPtr q = key("Q");
  const Vec2 gap = q->localToContent(q->kw - 2, q->faceHeight() / 2);
  touch(TouchPhase::began, gap.x, gap.y);
  lift(gap.x, gap.y);
  EXPECT_TRUE(gui_->Keyboard_Open());
  EXPECT_FALSE(kb().closing);

  touch(TouchPhase::began, 200, 320);
  frames(1);
  EXPECT_TRUE(kb().closing);
  // Held past the slide: the touch is still the keyboard's.
  frames(15);
  EXPECT_FALSE(gui_->Keyboard_Open());
  lift(200, 320);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(tapped, 0);
  // The next touch is the button's.
  touch(TouchPhase::began, 200, 320);
  lift(200, 320);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(tapped, 1);
}

TEST_F(KeyboardTest, ShowingAnotherClosesTheFirstAtOnce_WithItsTargetsBlur) {
  auto in = field();
  const PropsPtr first = show({{"target", "INP"}, {"height", 300}});
  show({{"height", 500}});
  EXPECT_EQ(events_.back(), "blur:Anna");
  EXPECT_TRUE(first->empty());
  EXPECT_DOUBLE_EQ(kb().K, 500);
  // The shown keyboard's own record, given again, keeps what it says.
  const PropsPtr again = kb().Props;
  gui_->Keyboard_Show(again);
  EXPECT_DOUBLE_EQ(kb().K, 500);
  EXPECT_EQ(again->text("align"), "bottom");
  size_t keyboards = 0;
  for (const DisplayObjectPtr& o : engine_->stage()->children()) keyboards += o->name == "Keyboard";
  EXPECT_EQ(keyboards, 1u);
}

TEST_F(KeyboardTest, ATargetThatGoesAwayTakesTheKeyboardWithIt) {
  auto in = field();
  show({{"target", "INP"}});
  press("Q");
  gui_->RemoveAllWidgets();
  frames(1);
  EXPECT_FALSE(gui_->Keyboard_Open());
  lift(0, 0);
  frames(2);
  // And a toolkit taken down with a keyboard shown leaves nothing on the stage.
  show();
  press("DEL");
  gui_.reset();
  frames(3);
  EXPECT_EQ(engine_->stage()->numChildren(), 0u);
}

// [SECTION] Stacking and the input field

TEST_F(KeyboardTest, StaysOnTopBelowTheTouchMarker) {
  gui_->ShowTouches(true, 256);
  show();
  newRect(nullptr, 0, 0, 10, 10);
  frames(1);
  const auto& children = engine_->stage()->children();
  ASSERT_GE(children.size(), 2u);
  EXPECT_EQ(children[children.size() - 2], kb().Group);
  EXPECT_EQ(children.back(), gui_->Highlight);
}

TEST_F(KeyboardTest, OnATouchScreenATapOnAnInputFieldOpensTheKeyboard) {
  auto in = field();
  auto tapField = [&] {
    touch(TouchPhase::began, 200, 120);
    lift(200, 120);
  };
  gui_->useOnScreenKeyboard = true;
  tapField();
  ASSERT_TRUE(gui_->Keyboard_Open());
  EXPECT_TRUE(gui_->Input.expired());
  EXPECT_EQ(kb().Target.lock(), in);
  frames(12);
  tap("X");
  EXPECT_EQ(in->getText(), "Annax");
  gui_->Keyboard_Remove();

  // A field that asks for no input opens nothing; off, the tap opens the native field.
  in->set("disableInput", true);
  tapField();
  EXPECT_FALSE(gui_->Keyboard_Open());
  in->set("disableInput", false);
  gui_->useOnScreenKeyboard = false;
  tapField();
  EXPECT_FALSE(gui_->Keyboard_Open());
  EXPECT_EQ(gui_->Input.lock(), in);
}

}  // namespace
}  // namespace kx::testing
