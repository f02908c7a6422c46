// Windows: creation, the frame and title bar, layout, the close button, modal backdrop, slides and
// destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// A widget kind for the tests: one rectangle of its size.
class Block : public Widget {
 public:
  explicit Block(Toolkit& gui) : Widget(gui, TYPE_BUTTON) {}
  // Draws from Shape's width and height, so adopt() must have taken the props before the block is
  // built.
  void _build() override {
    auto r = newRect(self(), 0, 0, Shape.W(), Shape.H());
    // With the anchor at 0, the point (0, 0) is the rectangle's top left corner. Tests can then
    // compare the block's bounds with its position directly, without half a width or height in
    // between.
    r->anchorX = r->anchorY = 0;
  }
};

// Takes the same steps as a toolkit constructor: adopt() first, then finish() with the line to
// print. When adopt() refuses the props the block is dropped and the caller gets null, so finish()
// never sees a rejected widget.
WidgetPtr newBlock(Toolkit& gui, const PropsPtr& props) {
  auto b = std::make_shared<Block>(gui);
  if (!props->has("theme")) props->set("theme", "theme_1");
  if (!gui.adopt(b, props, "NewBlock", 10, 10, 9999, 9999)) return nullptr;
  gui.finish(b, "--> Widgets.NewBlock(): Created new block '" + b->widgetName() + "'.");
  return b;
}

class WindowTest : public ToolkitFixture {
 protected:
  // Fills in what the test left out and keeps what it set, writing into the caller's props. The
  // result is null when NewWindow() fails, because a cast of a null pointer stays null; the
  // failure tests rely on that.
  std::shared_ptr<Window> window(PropsPtr props) {
    for (auto [key, value] : {std::pair<const char*, Value>{"name", "W"},
                              {"x", 100},
                              {"y", 300},
                              {"width", 400},
                              {"height", 300}})
      if (!props->has(key)) props->set(key, value);
    if (!props->has("theme")) props->set("theme", "theme_1");
    return std::dynamic_pointer_cast<Window>(gui_->NewWindow(props));
  }
  // The edge length of one frame tile. Expected positions are built from it, which holds as long
  // as the window under test uses theme_1.
  double f() const { return gui_->theme("theme_1")->widgetFrameSize; }
  int frameOf(const char* name) const { return gui_->theme("theme_1")->frameOf(name); }
  int count(const std::string& sound) const { return int(std::count(sounds_.begin(), sounds_.end(), sound)); }
  // Runs a frame after the touch, so the checks that follow see the state after the engine has had
  // a turn.
  void step(TouchPhase phase, double x, double y) {
    touch(phase, x, y);
    frames(1);
  }
  // Frames until the engine's clock has gone `ms` further.
  void advance(double ms) {
    // The clock moves in whole frames, so the wait ends on the first frame at or after `end`. With
    // frames of 33.3 ms, advance(230) runs seven of them and stops at about 233 ms.
    const double end = engine_->now() + ms;
    while (engine_->now() < end) frames(1);
  }
  // The centre of an object on the stage.
  static Vec2 centreOf(const DisplayObject& o) {
    // The middle of the bounds is independent of the object's anchor, so it also suits parts
    // anchored at an edge or a corner.
    const Bounds b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
};

// [SECTION] Creating

TEST_F(WindowTest, NewWindowBuildsThreeGroupsAndTheFourteenFrameParts) {
  auto w = window(makeProps());
  ASSERT_TRUE(w);
  EXPECT_TRUE(printed("--> Widgets.NewWindow(): Created new window 'W'."));
  EXPECT_EQ(w->typ, TYPE_WINDOW);
  ASSERT_EQ(w->numChildren(), 3u);
  EXPECT_EQ(w->childAt(0), w->ShadowGroup);
  EXPECT_EQ(w->childAt(1), w->FrameGroup);
  EXPECT_EQ(w->childAt(2), w->WidgetsGroup);
  EXPECT_EQ(w->contentGroup(), w->WidgetsGroup.get());
  // Three tiles leave a middle part of one tile between the left and right edges: 3F - 2F = F.
  EXPECT_DOUBLE_EQ(w->Props->num("minW"), 3 * f());
  EXPECT_DOUBLE_EQ(w->Props->num("maxH"), 9999);

  // x and y are where the anchor lies, not the top left corner. Frame_Win_R has anchorX 1 and x =
  // W, so it covers W - F to W.
  struct Part {
    const char* frame;
    double anchorX, anchorY, x, y, width, height;
  };
  const double F = f(), W = 400, H = 300;
  // The row number is the child index in FrameGroup, so the order matters. The auto height test
  // reads the bottom edge as child 4.
  const Part parts[] = {
      {"Frame_Win_BG", 0, 0, F, F, W - 2 * F, H - 2 * F},
      {"Frame_Win_R", 1, 0, W, F, F, H - 2 * F},
      {"Frame_Win_L", 0, 0, 0, F, F, H - 2 * F},
      {"Frame_Win_T", 0, 0, F, 0, W - 2 * F, F},
      {"Frame_Win_B", 0, 1, F, H, W - 2 * F, F},
      {"Frame_Win_BR", 1, 1, W, H, F, F},
      {"Frame_Win_TL", 0, 0, 0, 0, F, F},
      {"Frame_Win_TR", 1, 0, W, 0, F, F},
      {"Frame_Win_BL", 0, 1, 0, H, F, F},
  };
  // Nine sprites from the table, the gradient's group at 9, and the four named parts at 10 to 13.
  ASSERT_EQ(w->FrameGroup->numChildren(), 14u);
  for (size_t i = 0; i < std::size(parts); ++i) {
    SCOPED_TRACE(parts[i].frame);
    auto s = std::dynamic_pointer_cast<Sprite>(w->FrameGroup->childAt(i));
    // Stops the test on a child of another type, since the checks below dereference the pointer.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getFrame(), frameOf(parts[i].frame));
    EXPECT_DOUBLE_EQ(s->anchorX, parts[i].anchorX);
    EXPECT_DOUBLE_EQ(s->anchorY, parts[i].anchorY);
    EXPECT_DOUBLE_EQ(s->x, parts[i].x);
    EXPECT_DOUBLE_EQ(s->y, parts[i].y);
    EXPECT_DOUBLE_EQ(s->width(), parts[i].width);
    EXPECT_DOUBLE_EQ(s->height(), parts[i].height);
  }
  EXPECT_EQ(w->FrameGroup->childAt(10), w->CloseButton);
  EXPECT_EQ(w->FrameGroup->childAt(11), w->ResizeButton);
  EXPECT_EQ(w->FrameGroup->childAt(12), w->Icon);
  EXPECT_EQ(w->FrameGroup->childAt(13), w->Caption);
  EXPECT_EQ(w->CloseButton->getFrame(), frameOf("Frame_Win_CloseButton"));
  EXPECT_EQ(w->ResizeButton->getFrame(), frameOf("Frame_Win_ResizeButton"));
  // Without options: no shadow, gradient, close button, grip or icon; the content under the bar.
  EXPECT_EQ(w->ShadowGroup->numChildren(), 0u);
  // The gradient's group is there even without a gradient, which keeps the indices of the parts
  // after it fixed.
  EXPECT_EQ(std::static_pointer_cast<Group>(w->FrameGroup->childAt(9))->numChildren(), 0u);
  EXPECT_FALSE(w->CloseButton->isVisible);
  EXPECT_FALSE(w->ResizeButton->isVisible);
  EXPECT_FALSE(w->Icon->isVisible);
  // The content begins one tile down, right below the top edge of the frame.
  EXPECT_DOUBLE_EQ(w->WidgetsGroup->y, F);
}

TEST_F(WindowTest, NewWindowFailures) {
  ASSERT_TRUE(window(makeProps()));
  // Taken after the one window that succeeds. Both refused calls below must leave it as it is, so
  // a failed creation may not leave a half-registered widget behind.
  const int count = gui_->widgetCount;
  EXPECT_FALSE(window(makeProps()));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewWindow(): Widget name 'W' is already in use. Try a unique one."));
  // The theme is given here, so the helper does not replace it with theme_1.
  EXPECT_FALSE(window(makeProps({{"name", "X"}, {"theme", "no_such_theme"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewWindow(): Invalid theme specified."));
  EXPECT_EQ(gui_->widgetCount, count);
  EXPECT_FALSE(gui_->GetHandle("X"));

  // A window never sits in another window.
  lines_.clear();
  auto inner = window(makeProps({{"name", "INNER"}, {"parentGroup", "W"}}));
  // Refusing the parent is not a failed creation: the window is still made and lands on the Stage
  // instead.
  ASSERT_TRUE(inner);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Can't insert widget INNER into specified parent."));
  EXPECT_EQ(inner->parent(), gui_->Stage.get());
}

TEST_F(WindowTest, ShadowGradientAndDecorations) {
  auto w = window(makeProps({{"shadow", true},
                             {"gradientColor1", Value::List{1.0, 0.0, 0.0}},
                             {"gradientColor2", Value::List{0.0, 0.0, 1.0}},
                             {"closeButton", true},
                             {"resizable", true},
                             {"icon", 3}}));
  const Theme& th = *gui_->theme("theme_1");
  ASSERT_EQ(w->ShadowGroup->numChildren(), 1u);
  auto shadow = std::dynamic_pointer_cast<Shape>(w->ShadowGroup->childAt(0));
  ASSERT_TRUE(shadow);
  EXPECT_DOUBLE_EQ(shadow->x, th.WindowShadowOffset);
  EXPECT_DOUBLE_EQ(shadow->width(), 400);
  EXPECT_DOUBLE_EQ(shadow->cornerRadius(), th.WindowShadowCornerSize);
  // The fill keeps its alpha as a float, so the theme's value is narrowed before the comparison.
  EXPECT_FLOAT_EQ(std::get<SolidFill>(shadow->fill()).color.a, float(th.WindowShadowAlpha));

  auto gradient = std::static_pointer_cast<Group>(w->FrameGroup->childAt(9));
  ASSERT_EQ(gradient->numChildren(), 1u);
  auto panel = std::dynamic_pointer_cast<Shape>(gradient->childAt(0));
  // The margin is kept on both sides, so the panel starts at m and loses 2m of the window's 400.
  const double m = th.WindowGradientMargin;
  EXPECT_DOUBLE_EQ(panel->x, m);
  EXPECT_DOUBLE_EQ(panel->width(), 400 - 2 * m);
  ASSERT_TRUE(std::holds_alternative<GradientFill>(panel->fill()));
  EXPECT_EQ(std::get<GradientFill>(panel->fill()).direction, "left");

  EXPECT_TRUE(w->CloseButton->isVisible);
  // Measured from the window's right edge: the theme's offset is added to the width.
  EXPECT_DOUBLE_EQ(w->CloseButton->x, 400 + th.CloseButtonXOffset);
  EXPECT_TRUE(w->ResizeButton->isVisible);
  EXPECT_TRUE(w->Icon->isVisible);
  EXPECT_EQ(w->Icon->getFrame(), 3);
  // The icon is scaled to 32 units whatever the width of its own frame. The caption test below
  // counts on the same 32.
  EXPECT_DOUBLE_EQ(w->Icon->xScale * w->Icon->width(), 32);

  // Redrawn without them: the old shadow and gradient go.
  gui_->Set("W", Props{{"shadow", false}, {"gradientColor1", Value()}, {"closeButton", false}});
  EXPECT_EQ(w->ShadowGroup->numChildren(), 0u);
  // `gradient` was fetched before the redraw, so this shows that the group itself is kept and
  // emptied. Clearing the first colour is enough; the second is still set.
  EXPECT_EQ(gradient->numChildren(), 0u);
  EXPECT_FALSE(w->CloseButton->isVisible);
}

TEST_F(WindowTest, WindowAlphaDimsTheFrameButNotTheContent) {
  struct Case {
    // An empty Value stands for no windowAlpha at all, in which case the theme's WindowFrameAlpha
    // applies.
    Value windowAlpha;
    double frame;
  } cases[] = {{Value(0.85), 0.85}, {Value(), gui_->theme("theme_1")->WindowFrameAlpha}};
  for (const Case& c : cases) {
    // Each round starts from a fresh toolkit, because the names W and B would otherwise be in use
    // already. The expected alpha was copied as a number before, so it does not depend on the old
    // theme.
    boot();
    auto w = window(makeProps({{"windowAlpha", c.windowAlpha}}));
    auto b =
        newBlock(*gui_, makeProps({{"name", "B"}, {"parentGroup", "W"}, {"width", 100}, {"height", 40}}));
    // The alpha goes on the frame's group alone. Set on the window itself, it would show up in
    // w->alpha, which has to stay 1.
    EXPECT_DOUBLE_EQ(w->FrameGroup->alpha, c.frame);
    EXPECT_DOUBLE_EQ(w->WidgetsGroup->alpha, 1);
    EXPECT_DOUBLE_EQ(w->alpha, 1);
    EXPECT_DOUBLE_EQ(b->alpha, 1);
  }
}

// [SECTION] Layout and the title bar

TEST_F(WindowTest, AutoHeightFollowsTheContentAfterLayout) {
  auto w = window(
      makeProps({{"width", "90%"}, {"height", "auto"}, {"y", "center"}, {"scale", 2}, {"margin", 15}}));
  newBlock(*gui_, makeProps({{"name", "B"}, {"parentGroup", "W"}, {"width", 100}, {"height", 40}}));
  // The block was added after the window was built, so the height has to be worked out again from
  // the content.
  w->layout(true);
  // Content offset 40 + the block's bottom 40 + the margin 15, in the window's own units.
  EXPECT_DOUBLE_EQ(w->Shape.H(), 40 + 40 + 15);
  // Shape.H() is in the window's own units while minHeight is compared with the scaled height,
  // here 95 * 2 = 190.
  EXPECT_GE(w->Shape.H() * 2, w->Props->num("minHeight"));
  // Centring uses the scaled height too: half of 190 puts the top edge 95 above the middle of the
  // screen, rounded down.
  EXPECT_DOUBLE_EQ(w->Shape.Y(), std::floor(gui_->top + gui_->screenH / 2 - w->Shape.H() * 2 / 2));
  // Redrawn at the new height.
  EXPECT_DOUBLE_EQ(w->FrameGroup->childAt(4)->y, 95);
}

TEST_F(WindowTest, WithoutTitleTheContentStartsAtTheTopEdge) {
  auto w = window(makeProps({{"noTitle", true}, {"height", "auto"}, {"closeButton", true}, {"icon", 2}}));
  auto b = newBlock(
      *gui_,
      makeProps({{"name", "B"}, {"parentGroup", "W"}, {"width", 100}, {"height", 40}, {"topMargin", 12}}));
  w->layout(true);
  // Without a title bar the content's group is not pushed down by a tile, and the block's
  // topMargin of 12 is all that remains above it.
  EXPECT_DOUBLE_EQ(w->WidgetsGroup->y, 0);
  EXPECT_DOUBLE_EQ(b->contentBounds().yMin, w->y + 12);
  // noTitle wins over the options: the close button and icon were asked for, but they live in the
  // bar and stay hidden with it.
  EXPECT_FALSE(w->CloseButton->isVisible);
  EXPECT_FALSE(w->Icon->isVisible);
  EXPECT_FALSE(w->Caption->isVisible);
}

TEST_F(WindowTest, CaptionAlignment) {
  const double W = 400;
  // The edge is the caption's end on the aligned side, in window units. On the right, 4 units stay
  // free, or a tile plus 8 with a close button. On the left, an icon turns 4 into 4 + 32 + 4 = 40;
  // icon 0 reserves no room.
  struct Case {
    const char* align;
    bool closeButton;
    int icon;
    // Where the caption's shown half-width ends up, from its centre.
    double edge;
    bool rightEdge;
  } cases[] = {
      {"right", true, 0, W - f() - 8, true},
      {"right", false, 0, W - 4, true},
      {"left", false, 0, 4, false},
      {"left", false, 5, 4 + 32 + 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + (c.closeButton ? " with close button" : "") +
                 (c.icon ? " with icon" : ""));
    boot();
    auto w = window(makeProps(
        {{"caption", "SETTINGS"}, {"textAlign", c.align}, {"closeButton", c.closeButton}, {"icon", c.icon}}));
    // The caption's x is its centre, so half of the scaled width leads from there to either end.
    const double half = w->Caption->width() * w->Caption->xScale / 2;
    // A caption of no width would turn the edge check into a check of x alone.
    EXPECT_GT(half, 0);
    EXPECT_NEAR(c.rightEdge ? w->Caption->x + half : w->Caption->x - half, c.edge, 1e-9);
    EXPECT_EQ(w->Caption->copy(OutlinedText::kFront)->text(), "SETTINGS");
  }
  boot();
  auto centred = window(makeProps({{"caption", "MENU"}, {"textAlign", "center"}}));
  // Half of the window's 400, with no room taken off for a button or an icon.
  EXPECT_DOUBLE_EQ(centred->Caption->x, 200);
  EXPECT_DOUBLE_EQ(centred->Caption->y, f() * 0.5 + gui_->theme("theme_1")->WindowCaptionOffsetY);
}

// [SECTION] The close button

TEST_F(WindowTest, CloseButtonCallsOnCloseOnlyWhenReleasedOverIt) {
  int closed = 0;
  auto w = window(makeProps({{"closeButton", true}, {"onClose", Handler([&](const WidgetEvent& e) {
                                                       ++closed;
                                                       EXPECT_EQ(e.name, "W");
                                                     })}}));
  const Vec2 c = centreOf(*w->CloseButton);
  const int normal = frameOf("Frame_Win_CloseButton"), down = frameOf("Frame_Win_CloseButtonDown");

  // Pressed, then slid off before the release.
  step(TouchPhase::began, c.x, c.y);
  EXPECT_EQ(w->CloseButton->getFrame(), down);
  // One tile to the left and one down from the centre is off the button. The touch still belongs
  // to it, so it goes back to its normal frame while the finger is down.
  step(TouchPhase::moved, c.x - f(), c.y + f());
  EXPECT_EQ(w->CloseButton->getFrame(), normal);
  step(TouchPhase::ended, c.x - f(), c.y + f());
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(w->CloseButton->getFrame(), normal);

  // Slid off and back on, released over it.
  step(TouchPhase::began, c.x, c.y);
  step(TouchPhase::moved, c.x - f(), c.y);
  // A quarter of a tile from the centre is still over the button, so the pressed look returns and
  // the release counts.
  step(TouchPhase::moved, c.x + f() / 4, c.y - f() / 4);
  EXPECT_EQ(w->CloseButton->getFrame(), down);
  step(TouchPhase::ended, c.x + f() / 4, c.y - f() / 4);
  // One call in total: the first press, released off the button, added nothing.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(w->CloseButton->getFrame(), normal);
  // No press sound of its own.
  EXPECT_EQ(count("PRESS"), 0);
}

TEST_F(WindowTest, ADisabledWindowsCloseButtonDoesNothing) {
  int closed = 0;
  auto w =
      window(makeProps({{"closeButton", true}, {"onClose", Handler([&](const WidgetEvent&) { ++closed; })}}));
  // Disabling the window covers its close button too: neither the handler nor the pressed frame
  // may react.
  gui_->Enable("W", false);
  const Vec2 c = centreOf(*w->CloseButton);
  step(TouchPhase::began, c.x, c.y);
  step(TouchPhase::ended, c.x, c.y);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(w->CloseButton->getFrame(), frameOf("Frame_Win_CloseButton"));
}

TEST_F(WindowTest, TheResizeGripPassesTheTouchToTheFrame) {
  int pressed = 0;
  auto w =
      window(makeProps({{"resizable", true}, {"onPress", Handler([&](const WidgetEvent&) { ++pressed; })}}));
  const Vec2 c = centreOf(*w->ResizeButton);
  step(TouchPhase::began, c.x, c.y);
  // The grip has no press handling of its own to stop the touch, so the window's onPress runs and
  // the window takes the focus.
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(w->isFocus);
  step(TouchPhase::ended, c.x, c.y);
  // The touch ended where it began, so there was no drag to change the width.
  EXPECT_DOUBLE_EQ(w->Shape.W(), 400);
}

// [SECTION] The modal backdrop

TEST_F(WindowTest, TwoModalWindowsShareOneBackdrop) {
  auto a = window(makeProps({{"name", "A"}, {"modal", true}}));
  // This copy keeps the group alive, so the test can compare its identity later and ask removed()
  // after the toolkit has let go of it.
  const GroupPtr fader = gui_->Fader;
  ASSERT_TRUE(fader);
  EXPECT_DOUBLE_EQ(fader->alpha, 0);
  ASSERT_EQ(fader->numChildren(), 1u);
  auto rect = std::dynamic_pointer_cast<Shape>(fader->childAt(0));
  EXPECT_DOUBLE_EQ(rect->width(), gui_->screenW);
  EXPECT_DOUBLE_EQ(rect->height(), gui_->screenH);
  EXPECT_FLOAT_EQ(std::get<SolidFill>(rect->fill()).color.a, 0.5f);
  // The backdrop sits directly below the window that asked for it, above whatever was on the Stage
  // before.
  EXPECT_EQ(gui_->Stage->indexOf(fader.get()) + 1, gui_->Stage->indexOf(a.get()));
  advance(750);
  EXPECT_DOUBLE_EQ(fader->alpha, 1);

  auto b = window(makeProps({{"name", "B"}, {"modal", true}}));
  // The second modal window reuses the backdrop and raises the counter; the counter then decides
  // when it may go.
  EXPECT_EQ(gui_->Fader, fader);
  EXPECT_EQ(gui_->numModals, 2);
  // The two modal windows lie above it.
  const auto& kids = gui_->Stage->children();
  EXPECT_EQ(kids.end()[-3], fader);
  EXPECT_EQ(kids.end()[-2], a);
  EXPECT_EQ(kids.end()[-1], b);

  b->destroy();
  EXPECT_EQ(gui_->numModals, 1);
  // One modal window is still open, so the backdrop stays. It goes with the last one, when
  // numModals reaches 0.
  EXPECT_EQ(gui_->Fader, fader);
  EXPECT_FALSE(fader->removed());
  a->destroy();
  EXPECT_EQ(gui_->numModals, 0);
  EXPECT_FALSE(gui_->Fader);
  EXPECT_TRUE(fader->removed());
}

TEST_F(WindowTest, TheBackdropSwallowsTouchesAndEndsTextEntry) {
  int pressed = 0;
  newBlock(*gui_, makeProps({{"name", "UNDER"},
                             {"x", 0},
                             {"y", 1000},
                             {"width", 300},
                             {"height", 100},
                             {"onPress", Handler([&](const WidgetEvent&) { ++pressed; })}}));
  window(makeProps({{"modal", true}}));
  int closed = 0;
  // A plain block plays the part of the text field. It lies to the right of the touch point, so
  // the touch at (50, 1050) is above UNDER but not on the field.
  auto field = newBlock(*gui_, makeProps({{"name", "FIELD"}, {"x", 400}, {"y", 1100}}));
  gui_->Input = field;
  gui_->closeInput = [&] { ++closed; };
  step(TouchPhase::began, 50, 1050);
  step(TouchPhase::ended, 50, 1050);
  EXPECT_EQ(pressed, 0);
  // The touch and the tap it makes.
  EXPECT_EQ(closed, 3);
  // The hook sees this test's counter: it must not outlive it (the toolkit's tear-down closes the
  // input of the field it removes).
  gui_->closeInput = nullptr;
}

TEST_F(WindowTest, ABackdropStaysUnderTheModalWindowsWhenAnotherWindowOpens) {
  gui_->ShowTouches(true);
  auto a = window(makeProps({{"name", "A"}, {"modal", true}}));
  // A flash puts the marker on top; it does not count as a modal layer.
  gui_->_ShowTouch(10, 10);
  auto b = window(makeProps({{"name", "B"}, {"modal", true}}));
  // The marker was on top when B opened, so a backdrop placed by counting layers from the top
  // could end up above A.
  const int fader = gui_->Stage->indexOf(gui_->Fader.get());
  EXPECT_LT(fader, gui_->Stage->indexOf(a.get()));
  EXPECT_LT(fader, gui_->Stage->indexOf(b.get()));
  auto plain = window(makeProps({{"name", "C"}}));
  EXPECT_EQ(gui_->Stage->indexOf(gui_->Fader.get()) + 2, int(gui_->Stage->numChildren()) - 1);
  EXPECT_EQ(gui_->Stage->children().back(), plain);
}

// [SECTION] Slides

TEST_F(WindowTest, SlideInFromTheLeft) {
  auto w = window(makeProps({{"width", 400}}));
  // Hidden first, to show that slideIn() makes the window visible itself.
  w->show(false);
  // A slide ends with the window centred, half of its 400 to the left of centerX, and not at the x
  // of 100 it was created with.
  const double target = gui_->host().centerX - 200;
  w->slideIn("left");
  EXPECT_TRUE(w->isVisible);
  // The start is one window width left of the screen's edge, taken at once, before the delay runs
  // out.
  EXPECT_DOUBLE_EQ(w->x, -400);
  // Frames come every 33.3 ms: the last one here is before 250 ms, the next one after.
  advance(230);
  EXPECT_DOUBLE_EQ(w->x, -400);
  EXPECT_EQ(count("WOOSH2"), 0);
  // One more frame, from about 233 to 267 ms, crosses the 250 ms delay; the sound comes with the
  // start of the movement.
  advance(30);
  EXPECT_EQ(count("WOOSH2"), 1);
  // Tracks the largest x on the way, since the final position alone would not reveal that the
  // window went past its target.
  double furthest = w->x;
  while (engine_->now() < 800) {
    frames(1);
    furthest = std::max(furthest, w->x);
  }
  EXPECT_GT(furthest, target);  // the overshoot
  EXPECT_DOUBLE_EQ(w->x, target);
  // Shape has to follow the slide as well, or a later layout would work from the old position.
  EXPECT_DOUBLE_EQ(w->Shape.X(), target);
}

TEST_F(WindowTest, SlideOutToTheRightHidesTheWindowAndKeepsIt) {
  auto w = window(makeProps());
  w->slideOut("right");
  // Without a delay given, the slide out sounds at once, unlike the slide in.
  EXPECT_EQ(count("WOOSH3"), 1);
  advance(500);
  // The left edge stops at the device's width, so the whole window is past the right side before
  // it is hidden.
  EXPECT_DOUBLE_EQ(w->x, gui_->host().deviceW);
  EXPECT_FALSE(w->isVisible);
  // Hiding is not destroying: the name stays registered, and the same window can be slid in again.
  EXPECT_EQ(gui_->GetHandle("W"), w);

  w->slideIn("right", 0);
  EXPECT_TRUE(w->isVisible);
  EXPECT_DOUBLE_EQ(w->x, gui_->host().deviceW);
  advance(500);
  EXPECT_DOUBLE_EQ(w->x, gui_->host().centerX - 200);
}

TEST_F(WindowTest, SlideOutWithDestroyRemovesTheWindowAndWhatIsInIt) {
  auto w = window(makeProps());
  newBlock(*gui_, makeProps({{"name", "B"}, {"parentGroup", "W"}}));
  std::weak_ptr<Window> weak = w;
  w->slideOut("left", 100, true);
  // Gives up the test's own reference, so the weak pointer expires once the toolkit and the slide
  // have released theirs.
  w.reset();
  advance(600);
  EXPECT_FALSE(gui_->GetHandle("W"));
  EXPECT_FALSE(gui_->GetHandle("B"));
  EXPECT_TRUE(weak.expired());
}

TEST_F(WindowTest, ASlideCutsAFadeShort) {
  auto w = window(makeProps({{"fadeInTime", 600}}));
  EXPECT_TRUE(w->isFading);
  frames(3);
  w->slideIn("left", 0);
  // A fade of 600 ms is only three frames in at this point. Ending it has to set the alpha to 1,
  // or the window would stay half transparent.
  EXPECT_FALSE(w->isFading);
  EXPECT_DOUBLE_EQ(w->alpha, 1);
}

// [SECTION] Destroying

TEST_F(WindowTest, DestroyRemovesTheWindowAndEveryWidgetInIt) {
  auto w = window(makeProps());
  for (const char* name : {"B1", "B2", "B3"})
    newBlock(*gui_, makeProps({{"name", name}, {"parentGroup", "W"}}));
  std::weak_ptr<Window> weak = w;
  // Held so that the group can still be asked whether it was removed after the window is gone.
  const GroupPtr frame = w->FrameGroup;
  lines_.clear();
  w->destroy();
  w.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(frame->removed());
  EXPECT_TRUE(gui_->Widgets.empty());
  // The lowest first, the window last.
  std::vector<std::string> removed;
  for (const std::string& l : lines_)
    if (l.rfind("--> Widgets: Removed widget", 0) == 0) removed.push_back(l);
  // Children go before their parent, in the order they were added, so no widget is left registered
  // under a window that no longer exists.
  EXPECT_EQ(removed, (std::vector<std::string>{
                         "--> Widgets: Removed widget 'B1'.", "--> Widgets: Removed widget 'B2'.",
                         "--> Widgets: Removed widget 'B3'.", "--> Widgets: Removed widget 'W'."}));
}

TEST_F(WindowTest, DestroyingAWindowFromItsOwnHandlers) {
  struct Case {
    const char* how;
  } cases[] = {
      {"onClose"}, {"a child's onRelease"}, {"a child's onPress"}, {"onWidgetPress"}, {"frame onPress"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    boot();
    gui_->ShowTouches(true);
    const std::string how = c.how;
    int calls = 0;
    auto kill = Handler([&](const WidgetEvent&) {
      ++calls;
      // Looks the window up by name instead of capturing a pointer, which would keep it alive and
      // stop the weak pointer from expiring. A second call would find nothing and only raise the
      // count.
      if (WidgetPtr w = gui_->GetHandle("W")) w->destroy();
    });
    auto props = makeProps({{"closeButton", true}, {"modal", true}});
    if (how == "onClose") props->set("onClose", kill);
    if (how == "onWidgetPress") props->set("onWidgetPress", kill);
    if (how == "frame onPress") props->set("onPress", kill);
    auto w = window(props);
    auto child = makeProps(
        {{"name", "B"}, {"parentGroup", "W"}, {"x", 100}, {"y", 100}, {"width", 100}, {"height", 40}});
    if (how == "a child's onRelease") child->set("onRelease", kill);
    if (how == "a child's onPress") child->set("onPress", kill);
    newBlock(*gui_, child);
    std::weak_ptr<Window> weak = w;
    // The touch goes to the part whose handler is tested: the close button, a point 10 units below
    // the top edge for the frame, or the block for the other three.
    Vec2 at = how == "onClose"         ? centreOf(*w->CloseButton)
              : how == "frame onPress" ? Vec2{w->x + 200, w->y + 10}
                                       : centreOf(*gui_->GetHandle("B"));
    w.reset();
    step(TouchPhase::began, at.x, at.y);
    // For the press handlers the window is already gone here, so the move and the release reach a
    // touch whose target was destroyed. The other handlers run at the release.
    step(TouchPhase::moved, at.x + 1, at.y);
    step(TouchPhase::ended, at.x + 1, at.y);
    frames(10);
    // The rest of the touch must not run the handler again, and the frames before this give
    // postponed work time to finish.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(gui_->GetHandle("W"));
    EXPECT_FALSE(gui_->GetHandle("B"));
    EXPECT_EQ(gui_->numModals, 0);
    EXPECT_FALSE(gui_->Fader);
  }
}

TEST_F(WindowTest, DestroyingTwiceOrWhileSlidingIsHarmless) {
  auto w = window(makeProps({{"modal", true}}));
  w->slideIn("left");
  advance(100);
  w->destroy();
  // `w` still holds the object, so the call itself is valid. It must neither lower numModals a
  // second time nor report a missing widget.
  w->destroy();
  EXPECT_EQ(gui_->numModals, 0);
  EXPECT_FALSE(printed("!!! WIDGET ERROR: RemoveWidget(): No widget named 'W' found!"));
  // The sound of the slide belonged to the window.
  advance(800);
  EXPECT_FALSE(gui_->GetHandle("W"));
  EXPECT_EQ(count("WOOSH2"), 0);
  // The window never left its start position: destroying it at 100 ms cancelled the movement that
  // was due at 250 ms, along with the sound.
  EXPECT_DOUBLE_EQ(w->x, -400);
}

// [SECTION] Keeping a window inside its area

TEST_F(WindowTest, KeepInsideArea) {
  // Past a far edge, the size is taken off the limit: 600 - 200 = 400 and 700 - 200 = 500. With
  // "auto" the screen is the area, and x = 700 becomes 520, where the right edge meets 720. A
  // window 1500 high may move between y = -220 and 0, so either end can be brought into view.
  struct Case {
    const char* what;
    Value area;
    double width, height, x, y;  // size in units; the position before
    double wantX, wantY;
  } cases[] = {
      {"inside stays", Value::List{0, 0, 600, 700}, 200, 200, 100, 100, 100, 100},
      {"past the far edges", Value::List{0, 0, 600, 700}, 200, 200, 500, 650, 400, 500},
      {"before the near edges", Value::List{50, 60, 600, 700}, 200, 200, 0, 0, 50, 60},
      {"auto", "auto", 200, 200, 700, -50, 520, 0},
      // Taller than the screen: until the bottom edge meets the screen's bottom.
      {"auto, taller than the screen", "auto", 200, 1500, 0, -400, 0, -220},
      {"auto, taller, pushed down", "auto", 200, 1500, 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boot();
    auto w = window(makeProps({{"width", c.width}, {"height", c.height}, {"dragArea", c.area}}));
    // The position is set directly and the rule called by hand, so the result does not depend on
    // how a drag moves the window.
    w->x = c.x;
    w->y = c.y;
    w->_keepInsideArea();
    EXPECT_DOUBLE_EQ(w->x, c.wantX);
    EXPECT_DOUBLE_EQ(w->y, c.wantY);
  }
}

}  // namespace
}  // namespace kx::testing
