// Buttons: creation, the three-piece frame, caption and icon layout, caption shortening, auto
// width, the pressed, dragged and released looks, toggle buttons and groups, disabled buttons and
// changes through set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/button.h"

namespace kx::testing {
namespace {

// Fixture for the button tests. Tests build buttons through button(), drive them with step() and
// tap(), and compare the piece frames from frames3() with normal(), down() or toggled(). Frame
// numbers and sizes are looked up in the theme, so most expectations follow the theme instead of
// repeating its numbers.
class ButtonTest : public ToolkitFixture {
 protected:
  // A button at (100, 200), 300 wide unless the record says otherwise.
  std::shared_ptr<Button> button(PropsPtr props) {
    // Only absent keys are filled in, so a test overrides a default by naming the key. The
    // caller's own record is changed. Spelling out the pair type in the first element fixes the
    // element type for the plain braces after it.
    for (auto [key, value] : {std::pair<const char*, Value>{"name", "B"}, {"x", 100}, {"y", 200}, {"width", 300}})
      if (!props->has(key)) props->set(key, value);
    // Since a theme is filled in here, a test about the toolkit's default theme has to call
    // NewButton directly.
    if (!props->has("theme")) props->set("theme", "theme_1");
    // A refused creation gives a null pointer here, which is why tests assert on the result before
    // using it.
    return std::dynamic_pointer_cast<Button>(gui_->NewButton(props));
  }
  // Looked up again at each call, so the helpers keep working after boot() and see changes a test
  // makes to the theme.
  const Theme& th() const { return *gui_->theme("theme_1"); }
  // The theme's frame size is both the height of a button and the width of each cap. It is 40 in
  // theme_1, the number used in the worked values below.
  double f() const { return th().widgetFrameSize; }
  int frameOf(const char* name) const { return th().frameOf(name); }
  // The width of a text as the button's caption shows it.
  static double shown(const Button& b, const std::string& text) {
    // Measures with the caption's own style, which has twice the nominal font size. The caption is
    // drawn at scale 0.5, so half the measured width is what appears on screen.
    Text probe(text, b.Caption->style());
    return probe.width() * 0.5;
  }
  // The frames of the three pieces, left to right.
  static std::vector<int> frames3(const Button& b) {
    return {b.LeftCap->getFrame(), b.Middle->getFrame(), b.RightCap->getFrame()};
  }
  std::vector<int> named3(const char* l, const char* m, const char* r) const {
    // Looking the frames up by name keeps the tests independent of where the pieces lie in the
    // theme's sheet.
    return {frameOf(l), frameOf(m), frameOf(r)};
  }
  std::vector<int> normal() const { return named3("Frame_Button_L", "Frame_Button_M", "Frame_Button_R"); }
  std::vector<int> down() const { return named3("Frame_ButtonDown_L", "Frame_ButtonDown_M", "Frame_ButtonDown_R"); }
  std::vector<int> toggled() const {
    return named3("Frame_ButtonToggled_L", "Frame_ButtonToggled_M", "Frame_ButtonToggled_R");
  }
  // One frame runs after each touch event, so the checks that follow see the button as it stands
  // after that frame.
  void step(TouchPhase phase, double x, double y) {
    touch(phase, x, y);
    frames(1);
  }
  // A tap in the middle of a button on the stage.
  void tap(const Button& b) {
    // For the default button this is (100 + 150, 200 + 20) = (250, 220), the point other tests
    // pass to step() directly. It takes x and y as the top left corner.
    const double x = b.x + b.Shape.W() / 2, y = b.y + b.Shape.H() / 2;
    step(TouchPhase::began, x, y);
    step(TouchPhase::ended, x, y);
  }
  int count(const std::string& sound) const { return int(std::count(sounds_.begin(), sounds_.end(), sound)); }
};

// [SECTION] Creating

TEST_F(ButtonTest, NewButtonBuildsBorderThreePiecesCaptionAndIcon) {
  // No icon, alignment or border is given, so this also fixes what a button looks like when those
  // keys are absent.
  auto b = button(makeProps({{"caption", "PLAY"}}));
  ASSERT_TRUE(b);
  EXPECT_TRUE(printed("--> Widgets.NewButton(): Created new button 'B'."));
  EXPECT_EQ(b->typ, TYPE_BUTTON);
  EXPECT_EQ(gui_->GetHandle("B"), b);
  // With a frame size of 40 the minimum width is 84, room for both caps and a 4 unit middle.
  // Minimum and maximum height are equal, so a button is always one frame high.
  EXPECT_DOUBLE_EQ(b->Props->num("minW"), 2.1 * f());
  EXPECT_DOUBLE_EQ(b->Props->num("minH"), f());
  EXPECT_DOUBLE_EQ(b->Props->num("maxW"), 9999);
  EXPECT_DOUBLE_EQ(b->Props->num("maxH"), f());
  EXPECT_DOUBLE_EQ(b->Shape.W(), 300);
  EXPECT_DOUBLE_EQ(b->Shape.H(), f());

  // The part constants are indexes into the child list, so adding or reordering a child means
  // changing them too. The border group comes first, beneath the rest, and it is there even when
  // no border was asked for.
  ASSERT_EQ(b->numChildren(), size_t(Button::kParts));
  EXPECT_EQ(b->childAt(Button::kBorder)->kind(), DisplayObject::Kind::group);
  EXPECT_EQ(b->childAt(Button::kLeftCap), b->LeftCap);
  EXPECT_EQ(b->childAt(Button::kMiddle), b->Middle);
  EXPECT_EQ(b->childAt(Button::kRightCap), b->RightCap);
  EXPECT_EQ(b->childAt(Button::kCaption), b->Caption);
  EXPECT_EQ(b->childAt(Button::kIcon), b->Icon);
  EXPECT_EQ(frames3(*b), normal());

  // Left cap at the origin, middle stretched between the caps, right cap's right edge at w.
  EXPECT_DOUBLE_EQ(b->LeftCap->x, 0);
  EXPECT_DOUBLE_EQ(b->LeftCap->anchorX, 0);
  EXPECT_DOUBLE_EQ(b->Middle->x, f());
  // 300 - 2 × 40 = 220. The middle is the only piece that takes up a change of width; the caps
  // keep their size.
  EXPECT_DOUBLE_EQ(b->Middle->width(), 300 - 2 * f());
  EXPECT_DOUBLE_EQ(b->RightCap->x, 300);
  EXPECT_DOUBLE_EQ(b->RightCap->anchorX, 1);
  for (const SpritePtr& s : {b->LeftCap, b->Middle, b->RightCap}) {
    EXPECT_DOUBLE_EQ(s->y, 0);
    EXPECT_DOUBLE_EQ(s->anchorY, 0);
    EXPECT_DOUBLE_EQ(s->height(), f());
  }
  // The bounds are in stage units: the button starts at x 100 and ends at 100 + 300, so no part
  // sticks out sideways.
  const Bounds box = b->contentBounds();
  EXPECT_DOUBLE_EQ(box.xMin, 100);
  EXPECT_DOUBLE_EQ(box.xMax, 400);

  // The caption: twice the widget font size shown at half scale, embossed in black on both sides.
  const TextStyle& style = b->Caption->style();
  EXPECT_EQ(b->Caption->text(), "PLAY");
  EXPECT_EQ(style.font, th().WidgetFont);
  EXPECT_DOUBLE_EQ(style.size, 2 * th().WidgetFontSize);
  EXPECT_DOUBLE_EQ(b->Caption->xScale, 0.5);
  EXPECT_DOUBLE_EQ(b->Caption->yScale, 0.5);
  EXPECT_TRUE(style.embossed);
  for (const Color& c : {style.highlight, style.shadow}) {
    EXPECT_FLOAT_EQ(c.r, 0);
    EXPECT_FLOAT_EQ(c.g, 0);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 1);
  }
  const Color text = th().colorOf("ButtonTextColor");
  EXPECT_FLOAT_EQ(style.color.r, text.r);
  EXPECT_FLOAT_EQ(style.color.g, text.g);
  EXPECT_FLOAT_EQ(style.color.b, text.b);
  // Anchored at its left edge and vertical middle, so the caption's x is where the text starts,
  // whatever the alignment. Centred and right-aligned captions therefore need the text width
  // subtracted.
  EXPECT_DOUBLE_EQ(b->Caption->anchorX, 0);
  EXPECT_DOUBLE_EQ(b->Caption->anchorY, 0.5);
  EXPECT_FALSE(b->Icon->isVisible);
}

TEST_F(ButtonTest, RefusedWithoutATheme_AndWithATakenName) {
  EXPECT_FALSE(gui_->NewButton(makeProps({{"name", "X"}, {"theme", "nope"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewButton(): Invalid theme specified."));
  // A refused button must leave no entry behind under its name.
  EXPECT_FALSE(gui_->GetHandle("X"));

  auto first = button(makeProps({{"caption", "FIRST"}}));
  ASSERT_TRUE(first);
  const int count = gui_->widgetCount;
  // The second record differs from the first only in ways that would show: had it replaced or
  // updated the existing button, the caption or the widget count below would have changed.
  EXPECT_FALSE(gui_->NewButton(makeProps({{"name", "B"}, {"theme", "theme_1"}, {"caption", "SECOND"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewButton(): Widget name 'B' is already in use. Try a unique one."));
  EXPECT_EQ(gui_->widgetCount, count);
  EXPECT_EQ(gui_->GetHandle("B"), first);
  EXPECT_EQ(first->Caption->text(), "FIRST");
}

TEST_F(ButtonTest, TheDefaultThemeAndTheCallersOwnKeys) {
  gui_->SetTheme("theme_1");
  int seen = 0;
  // Created without the helper, which would have filled in the theme. The key myNum means nothing
  // to the button; it stays in its properties, and the handler reads it back through the event.
  auto b = std::dynamic_pointer_cast<Button>(gui_->NewButton(makeProps(
      {{"name", "B"}, {"myNum", 7}, {"onRelease", Handler([&](const WidgetEvent& e) { seen = int(e.Props->num("myNum")); })}})));
  ASSERT_TRUE(b);
  // The default theme's name is written into the properties, so later reads find it as if the
  // caller had given it.
  EXPECT_EQ(b->Props->text("theme"), "theme_1");
  tap(*b);
  EXPECT_EQ(seen, 7);
}

TEST_F(ButtonTest, FadesInOnceWhenAsked) {
  auto b = button(makeProps({{"fadeInTime", 200}}));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->isFading);
  EXPECT_DOUBLE_EQ(b->alpha, 0);
  // The key is gone as soon as the fade has begun, so a later redraw finds no fade to start again.
  EXPECT_FALSE(b->Props->has("fadeInTime"));
  frames(10);
  EXPECT_FALSE(b->isFading);
  EXPECT_DOUBLE_EQ(b->alpha, 1);
}

// [SECTION] Layout

TEST_F(ButtonTest, CaptionAndIconPlacesForEachAlignment) {
  // Caption x and icon centre x as base + per × (the shown caption width), in a button 300 wide.
  // With F 40, MarginX 6 and an icon 24 wide (s = 12).
  struct Case {
    const char* align;
    int icon;
    const char* caption;
    // Caption x is base + per × width. For a centred pair the whole is 24 + 4 + cw wide and starts
    // at 150 - (28 + cw) / 2 = 136 - cw / 2; the caption follows 28 units later, at 164 - cw / 2.
    double captionBase, captionPer;
    // The icon is placed by its centre, half its 24 units in from its edge. Left: 6 + 12 = 18.
    // Right: 300 - 6 - 12 = 282. Centred pair: 136 - cw / 2 + 12 = 148 - cw / 2.
    double iconBase, iconPer;
  } cases[] = {
      {"left", 0, "PLAY", 6, 0, 18, 0},
      {"center", 0, "PLAY", 150, -0.5, 150, 0},
      {"right", 0, "PLAY", 294, -1, 282, 0},
      // Paired: 4 units between icon and caption, the pair placed as one.
      {"left", 5, "PLAY", 34, 0, 18, 0},
      {"center", 5, "PLAY", 164, -0.5, 148, -0.5},
      {"right", 5, "PLAY", 266, -1, 282, 0},
      // An icon without a caption sits alone.
      {"left", 5, "", 6, 0, 18, 0},
      {"center", 5, "", 150, 0, 150, 0},
      {"right", 5, "", 294, 0, 282, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " icon " + std::to_string(c.icon) + " '" + c.caption + "'");
    // Each case starts from a fresh toolkit. All of them use the name 'B', which would be refused
    // while the previous button still holds it.
    boot();
    auto b = button(makeProps({{"caption", c.caption}, {"icon", c.icon}, {"textAlign", c.align}}));
    ASSERT_TRUE(b);
    const double cw = shown(*b, c.caption);
    // A caption of almost no width would hide a wrong factor in the table, because per × width
    // would vanish.
    if (*c.caption) {
      EXPECT_GT(cw, 10);
    }
    EXPECT_DOUBLE_EQ(b->Caption->x, c.captionBase + c.captionPer * cw);
    // The theme's vertical offset moves the text only; the icon stays on the exact middle of the
    // button.
    EXPECT_DOUBLE_EQ(b->Caption->y, f() / 2 + th().WidgetTextYOffset);
    // Checked for hidden icons as well: with icon 0 it still gets the place it would have if it
    // stood alone.
    EXPECT_DOUBLE_EQ(b->Icon->x, c.iconBase + c.iconPer * cw);
    EXPECT_DOUBLE_EQ(b->Icon->y, f() / 2);
    EXPECT_EQ(b->Icon->isVisible, c.icon > 0);
    if (c.icon > 0) {
      EXPECT_EQ(b->Icon->getFrame(), c.icon);
    }
    // captionX and iconX hold the places of the released look. The pressed look is an offset from
    // them.
    EXPECT_DOUBLE_EQ(b->captionX, b->Caption->x);
    EXPECT_DOUBLE_EQ(b->iconX, b->Icon->x);
  }
}

TEST_F(ButtonTest, IconIsDrawnSquareAtItsSize_MirroredByTheFlipKeys) {
  struct Case {
    // An empty Value means the key is left out of the record, so the table tells a missing flip
    // key from one set to false.
    Value flipX, flipY, size;
    // The scale is the icon size over 32, negative on a mirrored axis: the default size 24 gives
    // 0.75, size 16 gives 0.5.
    double xScale, yScale;
  } cases[] = {
      {Value(), Value(), Value(), 24.0 / 32, 24.0 / 32},
      {true, Value(), Value(), -24.0 / 32, 24.0 / 32},
      {Value(), true, 16, 0.5, -0.5},
      {true, true, 32, -1, -1},
      {false, false, 32, 1, 1},
  };
  for (const Case& c : cases) {
    boot();
    auto p = makeProps({{"caption", "X"}, {"icon", 3}});
    if (!c.flipX.isNone()) p->set("flipIconX", c.flipX);
    if (!c.flipY.isNone()) p->set("flipIconY", c.flipY);
    if (!c.size.isNone()) p->set("iconSize", c.size);
    auto b = button(p);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->Icon->xScale, c.xScale);
    EXPECT_DOUBLE_EQ(b->Icon->yScale, c.yScale);
    // Mirroring by a negative scale turns the icon about its anchor. With the anchor in the middle
    // it stays in place.
    EXPECT_DOUBLE_EQ(b->Icon->anchorX, 0.5);
  }
}

TEST_F(ButtonTest, ACaptionWiderThanItsRoomIsCut_TheIconTakingOneFrameOfIt) {
  const std::string longText = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS AWAY";
  const double widgetSize = th().WidgetFontSize;
  struct Case {
    double fontSize;
    int icon;
    const std::string caption;
    bool cut;
  } cases[] = {
      {widgetSize, 0, longText, true},      {widgetSize, 7, longText, true},
      {2 * widgetSize, 0, longText, true},  {2 * widgetSize, 7, longText, true},
      {widgetSize, 0, "PLAY", false},       {2 * widgetSize, 7, "PLAY", false},
      {widgetSize, 0, "", false},
  };
  // Bytes kept before the dots, in table order and for cut captions only: normal size, normal size
  // with icon, double size, double size with icon. The comparisons at the end rely on this order.
  std::vector<size_t> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fontSize) + " icon " + std::to_string(c.icon) + " '" + c.caption + "'");
    boot();
    auto b = button(makeProps({{"caption", c.caption}, {"icon", c.icon}, {"fontSize", c.fontSize}}));
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->Caption->style().size, 2 * c.fontSize);
    // Only the drawn text is shortened. The property keeps the full caption, so a wider button can
    // show more of it later.
    EXPECT_EQ(b->Props->text("caption"), c.caption);
    const std::string& result = b->Caption->text();
    if (!c.cut) {
      EXPECT_EQ(result, c.caption);
      continue;
    }
    // Without an icon the room is 300 - 4 = 296; with one it is 300 - 40 - 4 = 256.
    const double room = c.icon ? 300 - f() - 4 : 300 - 4;
    // Makes sure at least one byte of the caption is left before the dots, and that the substr
    // calls below stay in range.
    ASSERT_GT(result.size(), 3u);
    ASSERT_EQ(result.substr(result.size() - 3), "...");
    const std::string prefix = result.substr(0, result.size() - 3);
    ASSERT_EQ(c.caption.compare(0, prefix.size(), prefix), 0);
    // The cut comes three bytes before the first length whose drawn width passes twice the room
    // by more than 4.
    const size_t n = prefix.size() + 3;
    // Doubling undoes the half scale, giving the width at the caption's real font size. With an
    // icon the limit is 2 × 256 + 4 = 516: if 20 bytes are the first length to pass it, the button
    // shows 17 bytes and the dots.
    EXPECT_GT(2 * shown(*b, c.caption.substr(0, n)), 2 * room + 4);
    EXPECT_LE(2 * shown(*b, c.caption.substr(0, n - 1)), 2 * room + 4);
    kept.push_back(prefix.size());
  }
  // Guards the indexes below: each of the four long captions must have been cut and recorded.
  ASSERT_EQ(kept.size(), 4u);
  // Less room with an icon, and less at the larger size.
  EXPECT_LT(kept[1], kept[0]);
  EXPECT_LT(kept[3], kept[2]);
  EXPECT_LT(kept[2], kept[0]);
}

TEST_F(ButtonTest, AutoWidthFitsTheCaption_NeverBelowTheMinimum) {
  struct Case {
    const char* caption;
    int icon;
    double scale;
  } cases[] = {
      {"", 0, 1}, {"OK", 0, 1}, {"SETTINGS AND MORE", 0, 1}, {"SETTINGS AND MORE", 9, 1}, {"SETTINGS AND MORE", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.caption + "' scale " + std::to_string(c.scale));
    boot();
    auto b = button(makeProps({{"caption", c.caption}, {"icon", c.icon}, {"scale", c.scale}, {"width", "auto"}}));
    ASSERT_TRUE(b);
    // The text is rounded to whole units, then one frame size and 4 units are added. The icon does
    // not enter the sum, so the case with icon 9 expects the same width as the one without.
    const double fit = std::round(shown(*b, c.caption)) + f() + 4;
    // Shape sizes are in the button's own units, drawn at its scale.
    const double expected = std::max(fit, 2.1 * f() / c.scale);
    EXPECT_DOUBLE_EQ(b->Shape.W(), std::floor(expected));
    // The keyword stays in the properties. Were it replaced by the computed number, the width
    // could not follow the next caption.
    EXPECT_EQ(b->Props->text("width"), "auto");
    EXPECT_EQ(b->Caption->text(), c.caption);
    EXPECT_DOUBLE_EQ(b->RightCap->x, b->Shape.W());
  }
  // The shipped theme's minimum.
  boot();
  auto b = button(makeProps({{"caption", "OK"}, {"width", "auto"}}));
  EXPECT_DOUBLE_EQ(b->Shape.W(), 84);
}

TEST_F(ButtonTest, AutoWidthFollowsEveryCaptionChange_AndAKeywordPositionFollowsTheWidth) {
  auto b = button(makeProps({{"caption", "OK"}, {"width", "auto"}, {"x", "center"}}));
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ(b->Shape.W(), 84);
  // The stage's centre is at 360 and half of 84 is 42, so the button starts at 318.
  EXPECT_DOUBLE_EQ(b->x, std::floor(360 - 42));

  const std::string longer = "A MUCH LONGER CAPTION";
  b->setCaption(longer);
  const double wide = std::round(shown(*b, longer)) + f() + 4;
  // If the longer caption still fitted the minimum width, the checks below would pass without the
  // button having grown.
  ASSERT_GT(wide, 84);
  EXPECT_DOUBLE_EQ(b->Shape.W(), wide);
  EXPECT_DOUBLE_EQ(b->x, std::floor(360 - wide / 2));
  EXPECT_EQ(b->Caption->text(), longer);

  b->setCaption("OK");
  EXPECT_DOUBLE_EQ(b->Shape.W(), 84);
  EXPECT_EQ(b->Props->text("width"), "auto");
}

// [SECTION] Pressing

TEST_F(ButtonTest, PressedLookShowsItsFramesAndOffsetsCaptionAndIcon) {
  // The toggled state is set here on a button that is no toggle button: it picks the frames, but a
  // release must not change it. disableOffset removes the shift and leaves the frames alone.
  struct Case {
    bool toggleState;
    bool disableOffset;
    bool toggleFrames;
    double offset;
  } cases[] = {
      {false, false, false, 1},
      {false, true, false, 0},
      {true, false, true, 1},
      {true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("toggleState ") + (c.toggleState ? "true" : "false") + " disableOffset " +
                 (c.disableOffset ? "true" : "false"));
    boot();
    auto b = button(makeProps({{"caption", "GO"}, {"icon", 2}, {"textAlign", "center"},
                               {"toggleState", c.toggleState}, {"disableOffset", c.disableOffset}}));
    ASSERT_TRUE(b);
    // The resting places, taken before any touch; the pressed offset is measured from these and
    // must be gone again after the release.
    const double cx = b->Caption->x, cy = b->Caption->y, ix = b->Icon->x, iy = b->Icon->y;
    EXPECT_EQ(frames3(*b), c.toggleFrames ? toggled() : normal());

    step(TouchPhase::began, 250, 220);
    // A toggled button has no separate pressed frames, so while it is held down only the offset
    // shows the press.
    EXPECT_EQ(frames3(*b), c.toggleFrames ? toggled() : down());
    EXPECT_DOUBLE_EQ(b->Caption->x, cx + c.offset);
    EXPECT_DOUBLE_EQ(b->Caption->y, cy + c.offset);
    EXPECT_DOUBLE_EQ(b->Icon->x, ix + c.offset);
    EXPECT_DOUBLE_EQ(b->Icon->y, iy + c.offset);

    // Out of the button: the released look, as long as the finger stays out.
    step(TouchPhase::moved, 600, 900);
    EXPECT_EQ(frames3(*b), c.toggleFrames ? toggled() : normal());
    EXPECT_DOUBLE_EQ(b->Caption->x, cx);
    EXPECT_DOUBLE_EQ(b->Icon->y, iy);
    // Sliding back in with the same finger brings the pressed look back without a new touch.
    step(TouchPhase::moved, 260, 225);
    EXPECT_EQ(frames3(*b), c.toggleFrames ? toggled() : down());
    EXPECT_DOUBLE_EQ(b->Caption->x, cx + c.offset);

    step(TouchPhase::ended, 260, 225);
    // Not a toggle button: the state does not change.
    EXPECT_EQ(b->Props->flag("toggleState"), c.toggleState);
    EXPECT_EQ(frames3(*b), c.toggleFrames ? toggled() : normal());
    EXPECT_DOUBLE_EQ(b->Caption->x, cx);
    EXPECT_DOUBLE_EQ(b->Caption->y, cy);
    EXPECT_DOUBLE_EQ(b->Icon->x, ix);
    EXPECT_DOUBLE_EQ(b->Icon->y, iy);
  }
}

TEST_F(ButtonTest, ALayoutWhilePressedKeepsThePressedLook) {
  auto b = button(makeProps({{"caption", "GO"}}));
  ASSERT_TRUE(b);
  step(TouchPhase::began, 250, 220);
  // Changing the caption lays the button out again in mid-press. The layout has to apply the
  // pressed frames and offset itself, or the button would look released under the finger.
  b->setCaption("GONE");
  EXPECT_EQ(frames3(*b), down());
  // captionX is the new layout's resting place without the offset, so the release can return to it
  // and the shift cannot add up.
  EXPECT_DOUBLE_EQ(b->Caption->x, b->captionX + 1);
  step(TouchPhase::ended, 250, 220);
  EXPECT_EQ(frames3(*b), normal());
  EXPECT_DOUBLE_EQ(b->Caption->x, b->captionX);
}

// [SECTION] Toggling

TEST_F(ButtonTest, AToggleButtonFlipsOnAReleaseInside_AndKeepsItsStateOutside) {
  // The events are stored as copies, so each entry keeps the state as it was when its handler ran.
  std::vector<WidgetEvent> presses, releases;
  auto b = button(makeProps({{"caption", "MUTE"},
                             {"toggleButton", true},
                             {"onPress", Handler([&](const WidgetEvent& e) { presses.push_back(e); })},
                             {"onRelease", Handler([&](const WidgetEvent& e) { releases.push_back(e); })}}));
  ASSERT_TRUE(b);

  tap(*b);
  ASSERT_EQ(presses.size(), 1u);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_FALSE(presses[0].toggleState);  // as it was before the touch
  EXPECT_TRUE(releases[0].toggleState);   // as the release left it
  EXPECT_TRUE(releases[0].inside);
  EXPECT_TRUE(b->get("toggleState").isTrue());
  EXPECT_TRUE(b->getToggleState());
  EXPECT_EQ(frames3(*b), toggled());

  // Released outside: the state stays, and onRelease still comes, with inside false.
  step(TouchPhase::began, 250, 220);
  EXPECT_EQ(frames3(*b), toggled());
  // The button covers y 200 to 240, so 500 is well outside it.
  step(TouchPhase::moved, 250, 500);
  step(TouchPhase::ended, 250, 500);
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_FALSE(releases[1].inside);
  EXPECT_TRUE(releases[1].toggleState);
  EXPECT_TRUE(b->getToggleState());
  EXPECT_EQ(frames3(*b), toggled());

  tap(*b);
  EXPECT_FALSE(b->getToggleState());
  EXPECT_EQ(frames3(*b), normal());
  ASSERT_EQ(releases.size(), 3u);
  EXPECT_FALSE(releases[2].toggleState);
}

TEST_F(ButtonTest, AToggleGroupHasAtMostOneMemberToggled) {
  std::vector<std::shared_ptr<Button>> b;
  // A, B and C in group 1; D a toggle button of no group; E in group 2; F in group 1 but no toggle
  // button.
  struct Member {
    const char* name;
    Value group;
    bool toggleButton;
  } members[] = {{"A", 1, true}, {"B", 1, true}, {"C", 1, true}, {"D", Value(), true}, {"E", 2, true}, {"F", 1, false}};
  int column = 0;
  for (const Member& s : members) {
    // Rows are 60 apart and buttons 40 high, so a tap on one never touches its neighbour.
    auto p = makeProps({{"name", s.name}, {"x", 0}, {"y", 100 + 60 * column++}, {"toggleButton", s.toggleButton}});
    // D gets no toggleGroup key at all, which is how a toggle button stays independent of the
    // others.
    if (!s.group.isNone()) p->set("toggleGroup", s.group);
    b.push_back(button(p));
    ASSERT_TRUE(b.back());
  }
  // One character for each button, in the order A to F: "100110" means that A, D and E are
  // toggled.
  auto states = [&] {
    std::string out;
    for (const auto& x : b) out += x->getToggleState() ? '1' : '0';
    return out;
  };
  // Compares what is drawn with the state, so a button un-toggled by another one's release must
  // have been redrawn too.
  auto framesMatch = [&] {
    for (const auto& x : b)
      if (frames3(*x) != (x->getToggleState() ? toggled() : normal())) return false;
    return true;
  };

  tap(*b[3]);  // D
  tap(*b[4]);  // E
  tap(*b[0]);  // A
  EXPECT_EQ(states(), "100110");
  tap(*b[1]);  // B takes over from A; D and E stay
  EXPECT_EQ(states(), "010110");
  EXPECT_TRUE(framesMatch());
  tap(*b[2]);
  EXPECT_EQ(states(), "001110");
  // Releasing the toggled member inside un-toggles it: no member toggled.
  tap(*b[2]);
  EXPECT_EQ(states(), "000110");
  EXPECT_TRUE(framesMatch());

  // F is no toggle button: it neither toggles nor un-toggles the group.
  tap(*b[0]);
  tap(*b[5]);
  EXPECT_EQ(states(), "100110");

  // set changes only the button it is given.
  b[1]->setToggleState(true);
  // A and B are now both toggled: the one-member rule is applied by a release, not by a change
  // through code.
  EXPECT_EQ(states(), "110110");
  EXPECT_TRUE(framesMatch());
  // A release of one of them settles the group again.
  tap(*b[2]);
  EXPECT_EQ(states(), "001110");
  EXPECT_TRUE(framesMatch());
}

TEST_F(ButtonTest, ToggleGroupsMatchByValue) {
  // Groups may be named by text as well as by number. The comparison is exact, so "Modes" is a
  // different group from "modes" and C keeps its state when B takes over from A.
  auto a = button(makeProps({{"name", "A"}, {"y", 100}, {"toggleButton", true}, {"toggleGroup", "modes"}}));
  auto b = button(makeProps({{"name", "B"}, {"y", 200}, {"toggleButton", true}, {"toggleGroup", "modes"}}));
  auto c = button(makeProps({{"name", "C"}, {"y", 300}, {"toggleButton", true}, {"toggleGroup", "Modes"}}));
  tap(*a);
  tap(*c);
  tap(*b);
  EXPECT_FALSE(a->getToggleState());
  EXPECT_TRUE(b->getToggleState());
  EXPECT_TRUE(c->getToggleState());
}

// [SECTION] Disabled

TEST_F(ButtonTest, ADisabledButtonReactsToNoTouch_AndIsDrawnAtTheDisabledOpacity) {
  int presses = 0, releases = 0;
  auto b = button(makeProps({{"caption", "NO"},
                             {"enabled", false},
                             {"alpha", 0.8},
                             {"toggleButton", true},
                             {"onPress", Handler([&](const WidgetEvent&) { ++presses; })},
                             {"onRelease", Handler([&](const WidgetEvent&) { ++releases; })}}));
  ASSERT_TRUE(b);
  // The shipped theme draws disabled widgets unchanged.
  EXPECT_DOUBLE_EQ(b->alpha, 0.8 * th().WidgetDisabledAlpha);
  const double cx = b->Caption->x;
  step(TouchPhase::began, 250, 220);
  EXPECT_EQ(frames3(*b), normal());
  EXPECT_DOUBLE_EQ(b->Caption->x, cx);
  step(TouchPhase::ended, 250, 220);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(releases, 0);
  // The press sound is withheld as well, not only the two handlers.
  EXPECT_EQ(count("PRESS"), 0);
  EXPECT_FALSE(b->getToggleState());

  // With a theme that dims them.
  gui_->Themes["theme_1"].WidgetDisabledAlpha = 0.5;
  b->update();
  EXPECT_DOUBLE_EQ(b->alpha, 0.4);
  // Enabling redraws at once, so the full 0.8 is back without another update().
  b->enable(true);
  EXPECT_DOUBLE_EQ(b->alpha, 0.8);
  tap(*b);
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(b->getToggleState());
}

// [SECTION] Changes through set

TEST_F(ButtonTest, SetRedrawsWithEveryKey) {
  auto b = button(makeProps({{"caption", "OLD"}}));
  ASSERT_TRUE(b);

  // The same change by three routes: by name through the toolkit, by key on the button, and by its
  // own setter. Each must redraw the caption.
  gui_->Set("B", "caption", "NEW");
  EXPECT_EQ(b->Caption->text(), "NEW");
  b->set("caption", "NEWER");
  EXPECT_EQ(b->Caption->text(), "NEWER");
  b->setCaption("NEWEST");
  EXPECT_EQ(b->Caption->text(), "NEWEST");
  EXPECT_EQ(b->Props->text("caption"), "NEWEST");

  b->setIcon(4);
  EXPECT_TRUE(b->Icon->isVisible);
  EXPECT_EQ(b->Icon->getFrame(), 4);
  // 6 + 24 + 4 = 34. Taking the icon away again gives its room back to the caption, which returns
  // to the margin at 6.
  EXPECT_DOUBLE_EQ(b->Caption->x, th().MarginX + 24 + 4);
  b->setIcon(0);
  EXPECT_FALSE(b->Icon->isVisible);
  EXPECT_DOUBLE_EQ(b->Caption->x, th().MarginX);

  // Both keys arrive in one call, so the right-aligned caption must be placed by the new width of
  // 200, not the old 300.
  b->set(Props{{"textAlign", "right"}, {"width", 200}});
  EXPECT_DOUBLE_EQ(b->Shape.W(), 200);
  EXPECT_DOUBLE_EQ(b->RightCap->x, 200);
  EXPECT_DOUBLE_EQ(b->Middle->width(), 200 - 2 * f());
  EXPECT_DOUBLE_EQ(b->Caption->x, 200 - th().MarginX - shown(*b, "NEWEST"));

  b->set("textColor", Value::List{1.0, 0.0, 0.0});
  EXPECT_FLOAT_EQ(b->Caption->style().color.r, 1);
  EXPECT_FLOAT_EQ(b->Caption->style().color.g, 0);
  b->set("fontSize", 30);
  EXPECT_DOUBLE_EQ(b->Caption->style().size, 60);

  b->set("color", Value::List{0.5, 0.25, 1.0, 0.3});
  for (const SpritePtr& s : {b->LeftCap, b->Middle, b->RightCap}) {
    EXPECT_FLOAT_EQ(s->tint().r, 0.5f);
    EXPECT_FLOAT_EQ(s->tint().g, 0.25f);
    EXPECT_FLOAT_EQ(s->tint().a, 1);  // at full opacity, whatever the colour says
  }

  b->set("scale", 2);
  EXPECT_DOUBLE_EQ(b->xScale, 2);
  b->set("alpha", 0.5);
  EXPECT_DOUBLE_EQ(b->alpha, 0.5);
  b->set(Props{{"icon", 6}, {"flipIconX", true}});
  EXPECT_LT(b->Icon->xScale, 0);
  b->set("toggleState", true);
  EXPECT_EQ(frames3(*b), toggled());
  b->set("border", Value::List{"normal", 4, 1, 1, 1, 1, 0.1, 1, 1, 1, 0.4});
  auto border = std::dynamic_pointer_cast<Group>(b->childAt(Button::kBorder));
  ASSERT_TRUE(border);
  // The border group was there from the start; setting the property puts the drawing into it.
  EXPECT_EQ(border->numChildren(), 1u);
  EXPECT_TRUE(printed("--> Widgets.Set(): Updated properties of widget 'B'."));
}

TEST_F(ButtonTest, TextColorFallsBackToTheWidgetTextColor) {
  // The theme is changed before the button is made, so the colour is looked up from the start
  // without its own entry. The green value 0.6 can then only come from the fallback colour.
  gui_->Themes["theme_1"].colors.erase("ButtonTextColor");
  gui_->Themes["theme_1"].colors["WidgetTextColor"] = {0.1f, 0.6f, 0.2f, 1};
  auto b = button(makeProps({{"caption", "X"}}));
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->Caption->style().color.g, 0.6f);
}

TEST_F(ButtonTest, InAWindowTheLayoutPlacesIt_AndRemovalTakesItsParts) {
  auto win = gui_->NewWindow(makeProps(
      {{"name", "W"}, {"theme", "theme_1"}, {"x", 0}, {"y", 0}, {"width", 400}, {"height", "auto"}, {"margin", 15}}));
  ASSERT_TRUE(win);
  for (const char* name : {"ONE", "TWO"})
    ASSERT_TRUE(gui_->NewButton(makeProps({{"name", name},
                                           {"theme", "theme_1"},
                                           {"caption", name},
                                           {"x", "center"},
                                           {"width", "95%"},
                                           {"parentGroup", "W"}})));
  // Checked after an explicit layout, since in a window it is the layout that sets the buttons'
  // places.
  win->layout(true);
  const WidgetShape* one = gui_->GetShape("ONE");
  const WidgetShape* two = gui_->GetShape("TWO");
  ASSERT_TRUE(one && two);
  EXPECT_DOUBLE_EQ(one->Y(), 0);
  EXPECT_DOUBLE_EQ(two->Y(), f());
  // A percentage width is taken from the window less its margins: 400 - 30 = 370, of which 95% is
  // 351.5, rounded down to 351.
  EXPECT_DOUBLE_EQ(one->W(), std::floor((400 - 30) * 0.95));
  // Destroying the window must also release the names of the buttons inside it. The shapes fetched
  // above are not read after this point.
  win->destroy();
  EXPECT_FALSE(gui_->GetHandle("ONE"));
  EXPECT_FALSE(gui_->GetHandle("TWO"));
}

}  // namespace
}  // namespace kx::testing
