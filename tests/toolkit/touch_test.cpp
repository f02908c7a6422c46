// The general widget handler, the window frame's drag and glide, the touch marker and rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// A widget kind for the tests: one rectangle of its size, counting its draw hooks.
class Block : public Widget {
 public:
  // Passes itself off as a button, so the toolkit's general handler deals with its touches.
  explicit Block(Toolkit& gui) : Widget(gui, TYPE_BUTTON) {}
  // The anchor at 0 puts the rectangle's top left corner on the widget's position. A block at
  // (100, 200) of 200 × 80 therefore covers x from 100 to 300 and y from 200 to 280, which the
  // touch points in the tests rely on.
  void _build() override {
    auto r = newRect(self(), 0, 0, Shape.W(), Shape.H());
    r->anchorX = r->anchorY = 0;
  }
  void _update() override {
    // A running fade owns the alpha, so an update in the middle of one must not put the resting
    // value back.
    if (!isFading) alpha = restingAlpha();
  }
  // These counters are separate from the handlers in the props, so a test can tell a draw hook
  // that ran from a callback that ran.
  void _drawPressed(const WidgetEvent&) override { ++pressed; }
  void _drawDragged(const WidgetEvent&) override { ++dragged; }
  void _drawReleased(const WidgetEvent&) override { ++released; }
  int pressed = 0, dragged = 0, released = 0;
};

// As a label: no touch handler of its own.
class Plain : public Block {
 public:
  using Block::Block;
  // The press then goes on to what lies underneath, such as the window the label sits in.
  bool reactsToTouch() const override { return false; }
};

// Takes a test widget through the toolkit's own steps: adopt registers it and may refuse it, in
// which case the result is null, and finish completes it with the console line. The theme is
// filled in first and is written into the caller's own props.
template <class Kind = Block>
std::shared_ptr<Kind> newBlock(Toolkit& gui, const PropsPtr& props) {
  auto b = std::make_shared<Kind>(gui);
  if (!props->has("theme")) props->set("theme", "theme_1");
  if (!gui.adopt(b, props, "NewBlock", 10, 10, 9999, 9999)) return nullptr;
  gui.finish(b, "--> Widgets.NewBlock(): Created new block '" + b->widgetName() + "'.");
  return b;
}

class TouchTest : public ToolkitFixture {
 protected:
  // A block 200 × 80 at (100, 200) on the stage.
  std::shared_ptr<Block> block(const std::string& name, PropsPtr props = makeProps()) {
    // The default argument is evaluated anew for each call, so blocks made without props do not
    // end up sharing one set.
    props->set("name", name);
    for (auto [key, value] : {std::pair{"x", 100}, {"y", 200}, {"width", 200}, {"height", 80}})
      if (!props->has(key)) props->set(key, value);
    return newBlock(*gui_, props);
  }

  WidgetPtr win(const PropsPtr& props) {
    if (!props->has("theme")) props->set("theme", "theme_1");
    return gui_->NewWindow(props);
  }

  // A pushed touch is handled when the next frame runs, so each step costs one frame, about 33 ms.
  // Tests that count frames or time a flash have to include it.
  void step(TouchPhase phase, double x, double y) {
    touch(phase, x, y);
    frames(1);
  }

  int count(const std::string& sound) const { return int(std::count(sounds_.begin(), sounds_.end(), sound)); }
};

// [SECTION] The general widget handler

TEST_F(TouchTest, PressPlaysPressCallsOnPressAndFlashesTheMarker) {
  // The marker must exist before the press, since it is made here and merely shown by the press.
  gui_->ShowTouches(true, 256);
  std::vector<WidgetEvent> presses;
  auto b = block("B", makeProps({{"onPress", Handler([&](const WidgetEvent& e) { presses.push_back(e); })}}));
  ASSERT_TRUE(b);

  step(TouchPhase::began, 150, 230);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_TRUE(presses[0].inside);
  EXPECT_EQ(presses[0].name, "B");
  EXPECT_EQ(presses[0].Widget, b);
  // The local point is the touch minus the block's corner: 150 - 100 = 50 across and 230 - 200 =
  // 30 down.
  EXPECT_DOUBLE_EQ(presses[0].lx, 50);
  EXPECT_DOUBLE_EQ(presses[0].ly, 30);
  EXPECT_EQ(count("PRESS"), 1);
  EXPECT_EQ(b->pressed, 1);
  EXPECT_TRUE(b->isFocus);

  ASSERT_TRUE(gui_->Highlight);
  EXPECT_TRUE(gui_->Highlight->isVisible);
  EXPECT_DOUBLE_EQ(gui_->Highlight->x, 150);
  EXPECT_DOUBLE_EQ(gui_->Highlight->y, 230);
  // The last child is drawn on top, so the marker is not hidden by the widget it marks.
  EXPECT_EQ(gui_->Stage->children().back(), gui_->Highlight);
  frames(9);  // the 250 ms flash is over
  EXPECT_FALSE(gui_->Highlight->isVisible);
}

TEST_F(TouchTest, ReleaseCallsOnReleaseWhereverTheTouchEnds) {
  struct Case {
    const char* what;
    double x, y;
    bool inside;
  } cases[] = {
      {"inside", 200, 240, true},
      {"outside", 600, 900, false},
      {"on the right edge", 300, 240, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new engine and toolkit, so no focus, sound or widget named B is left over
    // from the one before.
    boot();
    std::vector<WidgetEvent> releases;
    auto b =
        block("B", makeProps({{"onRelease", Handler([&](const WidgetEvent& e) { releases.push_back(e); })}}));
    step(TouchPhase::began, 150, 230);
    // The block took the touch when it began, so it goes on receiving it at (600, 900), far
    // outside. The right edge counts as outside: 100 + 200 = 300 is the first x no longer covered.
    step(TouchPhase::moved, c.x, c.y);
    EXPECT_EQ(b->dragged, 1);
    EXPECT_EQ(b->inside, c.inside);
    step(TouchPhase::ended, c.x, c.y);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].inside, c.inside);
    EXPECT_EQ(b->released, 1);
    EXPECT_FALSE(b->isFocus);
  }
}

TEST_F(TouchTest, ValueAndToggleStateComeFromPropsAfterTheDrawHook) {
  std::vector<WidgetEvent> got;
  auto record = Handler([&](const WidgetEvent& e) { got.push_back(e); });
  auto b = block("B", makeProps({{"value", 7},
                                 {"toggleState", true},
                                 {"onPress", record},
                                 {"onDrag", record},
                                 {"onRelease", record}}));
  // All three phases share one recorder. Block's hooks do not write a value or toggle state, so
  // what the events carry has to come from the props.
  step(TouchPhase::began, 150, 230);
  step(TouchPhase::moved, 160, 230);
  step(TouchPhase::ended, 160, 230);
  ASSERT_EQ(got.size(), 3u);
  for (const WidgetEvent& e : got) {
    EXPECT_EQ(e.value, Value(7));
    EXPECT_TRUE(e.toggleState);
  }
}

TEST_F(TouchTest, PressWhileTheNativeInputIsOpenOnlyClosesIt) {
  auto field = block("FIELD", makeProps({{"y", 600}}));
  int pressed = 0, closed = 0;
  auto b = block("B", makeProps({{"onPress", Handler([&](const WidgetEvent&) { ++pressed; })},
                                 {"onRelease", Handler([&](const WidgetEvent&) { ++pressed; })}}));
  // A set Input is how the toolkit knows that a native field is open; a plain block is enough to
  // play the part.
  gui_->Input = field;
  // Clearing Input is part of the job of this callback. If it stayed set, the toolkit would go on
  // believing that the field is open.
  gui_->closeInput = [&] {
    ++closed;
    gui_->Input.reset();
  };
  step(TouchPhase::began, 150, 230);
  // The release is swallowed as well, since the block never took the touch. Both handlers raise
  // the same counter, so zero covers the two of them.
  step(TouchPhase::ended, 150, 230);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(b->pressed, 0);
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(TouchTest, DisabledWidgetsAndWidgetsInDisabledWindowsSwallowTouches) {
  for (const bool disableWindow : {false, true}) {
    SCOPED_TRACE(disableWindow ? "disabled window" : "disabled widget");
    boot();
    win(makeProps({{"name", "W"}, {"x", 0}, {"y", 100}, {"width", 600}, {"height", 400}}));
    int pressed = 0;
    // The position is relative to the window's content, which begins below the 40 unit title bar:
    // 100 + 40 + 100 = 240 on the stage.
    auto b = block("B", makeProps({{"parentGroup", "W"},
                                   {"x", 100},
                                   {"y", 100},
                                   {"onPress", Handler([&](const WidgetEvent&) { ++pressed; })}}));
    // Disabling the window is enough to silence the block, which itself stays enabled in that
    // case.
    gui_->Enable(disableWindow ? "W" : "B", false);
    // The block lies at (100, 240) .. (300, 320) on the stage.
    step(TouchPhase::began, 150, 260);
    step(TouchPhase::ended, 150, 260);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(b->pressed, 0);
    EXPECT_FALSE(b->isFocus);
    EXPECT_EQ(count("PRESS"), 0);
  }
}

TEST_F(TouchTest, PressInAWindowBringsItToTheFrontBeforeOnPress) {
  auto a = win(makeProps({{"name", "A"}, {"x", 0}, {"y", 100}, {"width", 600}, {"height", 400}}));
  auto b = win(makeProps({{"name", "B"}, {"x", 0}, {"y", 700}, {"width", 600}, {"height", 400}}));
  std::vector<std::string> calls;
  bool frontAtPress = false;
  // Set after the window was created, which works because the handler is looked up in the props at
  // the time of the press.
  a->Props->set("onWidgetPress", Handler([&](const WidgetEvent& e) { calls.push_back("window:" + e.name); }));
  auto onPress = Handler([&](const WidgetEvent&) {
    calls.push_back("press");
    // The order is read inside the handler, since a look after the step could not tell whether the
    // window was raised before or after onPress.
    frontAtPress = gui_->Stage->indexOf(a.get()) > gui_->Stage->indexOf(b.get());
  });
  block("IN_A", makeProps({{"parentGroup", "A"}, {"x", 100}, {"y", 100}, {"onPress", onPress}}));
  // B was created later and lies in front. Without this starting order, finding A in front at the
  // press would prove nothing.
  ASSERT_LT(gui_->Stage->indexOf(a.get()), gui_->Stage->indexOf(b.get()));
  step(TouchPhase::began, 150, 260);
  EXPECT_TRUE(frontAtPress);
  EXPECT_EQ(calls, (std::vector<std::string>{"window:IN_A", "press"}));
  // The zindex prop counts from 1 and the child index from 0, and it is brought up to date when
  // the window is raised.
  EXPECT_EQ(a->Props->num("zindex"), gui_->Stage->indexOf(a.get()) + 1);
}

TEST_F(TouchTest, APressOnALabelInAWindowIsAPressOnTheWindow) {
  auto a = win(makeProps({{"name", "A"}, {"x", 0}, {"y", 100}, {"width", 600}, {"height", 400}}));
  auto b = win(makeProps({{"name", "B"}, {"x", 0}, {"y", 700}, {"width", 600}, {"height", 400}}));
  gui_->ShowTouches(true);
  std::vector<WidgetEvent> presses;
  int labelCalls = 0;
  a->Props->set("onPress", Handler([&](const WidgetEvent& e) { presses.push_back(e); }));
  auto onLabel = Handler([&](const WidgetEvent&) { ++labelCalls; });
  auto label = newBlock<Plain>(*gui_, makeProps({{"name", "L"},
                                                 {"parentGroup", "A"},
                                                 {"x", 100},
                                                 {"y", 100},
                                                 {"width", 200},
                                                 {"height", 80},
                                                 {"onPress", onLabel}}));
  step(TouchPhase::began, 150, 260);
  step(TouchPhase::ended, 150, 260);
  ASSERT_EQ(presses.size(), 1u);
  // The event names the window and not the label. The label's own onPress is ignored, though it
  // has one.
  EXPECT_EQ(presses[0].Widget, a);
  EXPECT_EQ(labelCalls, 0);
  EXPECT_EQ(label->pressed, 0);
  EXPECT_EQ(count("PRESS"), 1);
  EXPECT_TRUE(gui_->Highlight->isVisible);
  // A press that ends up on the window itself does not raise it, unlike a press on a widget inside
  // it.
  EXPECT_LT(gui_->Stage->indexOf(a.get()), gui_->Stage->indexOf(b.get()));
}

TEST_F(TouchTest, AMovedPhaseWithoutCaptureIsIgnored) {
  int dragged = 0;
  auto b = block("B", makeProps({{"onDrag", Handler([&](const WidgetEvent&) { ++dragged; })}}));
  // The touch begins beside the block and moves onto it.
  step(TouchPhase::began, 500, 1000);
  step(TouchPhase::moved, 150, 230);
  step(TouchPhase::ended, 150, 230);
  EXPECT_EQ(dragged, 0);
  EXPECT_EQ(b->dragged, 0);
  EXPECT_EQ(b->released, 0);
}

TEST_F(TouchTest, TapSoundPlaysUnlessMuted) {
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "not muted");
    boot();
    gui_->Mute(muted);
    block("B", makeProps({{"tapSound", "CLICK"}}));
    step(TouchPhase::began, 150, 230);
    EXPECT_EQ(count("PRESS"), 1);
    // Muting stops the widget's own tapSound, while the PRESS sound still reaches the host.
    EXPECT_EQ(count("CLICK"), muted ? 0 : 1);
  }
}

// [SECTION] Removal from inside a handler

TEST_F(TouchTest, AHandlerMayRemoveItsOwnWidget) {
  struct Case {
    const char* handler;
    bool all;  // RemoveAllWidgets instead of destroy
  } cases[] = {
      {"onPress", false}, {"onDrag", false}, {"onRelease", false}, {"onPress", true}, {"onRelease", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + (c.all ? " removing all" : " destroying itself"));
    boot();
    gui_->ShowTouches(true);
    int calls = 0;
    auto props = makeProps({{"releaseSound", 1}});
    // The handler goes under whichever name the case gives. The flag is copied into it, while the
    // counter is shared with the test.
    props->set(c.handler, Handler([&, all = c.all](const WidgetEvent& e) {
                 ++calls;
                 if (all)
                   gui_->RemoveAllWidgets();
                 else
                   e.Widget->destroy();
               }));
    // A weak pointer leaves the toolkit as the owner. If the test held the block itself, the
    // expiry check at the end could not show whether something had kept it.
    std::weak_ptr<Block> weak = block("B", props);
    step(TouchPhase::began, 150, 230);
    // The touch carries on after the removal. With two moves, an onDrag handler that removes its
    // widget on the first would be counted twice if it were still called on the second.
    step(TouchPhase::moved, 160, 230);
    step(TouchPhase::moved, 170, 230);
    step(TouchPhase::ended, 170, 230);
    // Outlasts the marker's flash, so the frames that animate it also run with the pressed widget
    // gone.
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gui_->GetHandle("B"));
    EXPECT_TRUE(weak.expired());
  }
}

TEST_F(TouchTest, AWidgetDisabledByItsPressHandlerLetsGoOfTheTouch) {
  int released = 0;
  auto b = block("B", makeProps({{"onPress", Handler([&](const WidgetEvent&) { gui_->Enable("B", false); })},
                                 {"onRelease", Handler([&](const WidgetEvent&) { ++released; })}}));
  step(TouchPhase::began, 150, 230);
  // Disabling lets go of the touch at once, during the press, and not when the finger is lifted.
  // The engine's focus for touch 1, the id used by step, is cleared along with the widget's flag.
  EXPECT_FALSE(b->isFocus);
  EXPECT_EQ(engine_->input().focus(1), nullptr);
  step(TouchPhase::ended, 150, 230);
  EXPECT_EQ(released, 0);
}

// [SECTION] Dragging a window and its glide

class WindowDragTest : public TouchTest {
 protected:
  // A window at (100, 300), 400 wide; its title bar is the top 40 units.
  WidgetPtr window(PropsPtr props) {
    // The pair type is spelled out because the values mix text, numbers and a bool. Dragging is
    // allowed along x alone, so y has to stay at 300 unless a test sets dragY.
    for (auto [key, value] : {std::pair<const char*, Value>{"name", "W"},
                              {"x", 100},
                              {"y", 300},
                              {"width", 400},
                              {"height", 300},
                              {"dragX", true}})
      if (!props->has(key)) props->set(key, value);
    return win(props);
  }
};

TEST_F(WindowDragTest, ReleasedWhileMovingTheWindowGlidesOnAndSlowsDown) {
  auto w = window(makeProps());
  ASSERT_TRUE(w);
  step(TouchPhase::began, 200, 320);
  // Five moves of 10 units take the window from 100 to 150. The last move sets the speed at which
  // the glide starts.
  for (int i = 1; i <= 5; ++i) step(TouchPhase::moved, 200 + 10 * i, 320);
  EXPECT_DOUBLE_EQ(w->x, 150);
  step(TouchPhase::ended, 250, 320);

  // The frame of the release takes the first step of the glide.
  double fx = 150, speed = 10;
  int moves = 0;
  for (;;) {
    // The exact position is kept apart from the shown one, which is rounded up: 160, then 169.2
    // shown as 170, then 177.664 shown as 178. Carrying the rounded value forward would drift away
    // from the real path.
    fx += speed;
    speed *= 0.92;
    ++moves;
    ASSERT_DOUBLE_EQ(w->x, std::ceil(fx)) << "step " << moves;
    if (speed < 0.1) break;
    // The frame comes after the comparison, because the step of the release has already made the
    // first move of the glide.
    frames(1);
  }
  // The glide ends once the speed is under 0.1. 10 × 0.92^n first drops below that at n = 56, with
  // the window resting at 274.
  EXPECT_EQ(moves, 56);
  const double rest = w->x;
  frames(5);
  EXPECT_DOUBLE_EQ(w->x, rest);
  // Once the glide is over, the stored shape agrees with the place where the window is drawn.
  EXPECT_DOUBLE_EQ(w->Shape.X(), rest);
  EXPECT_DOUBLE_EQ(w->y, 300);
}

TEST_F(WindowDragTest, SlideOutFalseStopsTheWindowWhereItIsReleased) {
  auto w = window(makeProps({{"slideOut", false}}));
  step(TouchPhase::began, 200, 320);
  for (int i = 1; i <= 3; ++i) step(TouchPhase::moved, 200 + 10 * i, 320);
  step(TouchPhase::ended, 230, 320);
  // These frames give a glide time to show itself; the window must stay at 100 + 30 = 130.
  frames(5);
  EXPECT_DOUBLE_EQ(w->x, 130);
  EXPECT_DOUBLE_EQ(w->Shape.X(), 130);
}

TEST_F(WindowDragTest, FrameTouchesCallTheWindowHandlersAndStayInTheDragArea) {
  std::vector<std::string> calls;
  auto note = [&](const char* what) {
    // The text pointer is copied, because it is a parameter that ends with note, while the list is
    // shared with the test.
    return Handler([&, what](const WidgetEvent& e) {
      calls.push_back(what);
      EXPECT_EQ(e.Widget->widgetName(), "W");
      // A touch on the frame carries no widget name, which sets it apart from a press on a widget
      // inside the window.
      EXPECT_TRUE(e.name.empty());
    });
  };
  auto w = window(makeProps({{"dragY", true},
                             {"slideOut", false},
                             {"dragArea", Value::List{0, 0, 600, 700}},
                             {"onPress", note("press")},
                             {"onDrag", note("drag")},
                             {"onRelease", note("release")}}));
  step(TouchPhase::began, 200, 320);
  // The finger moves by (300, 580), which would put the window at (400, 880) if no drag area held
  // it back.
  step(TouchPhase::moved, 500, 900);
  // 400 × 300 inside 600 × 700: at most (200, 400).
  EXPECT_DOUBLE_EQ(w->x, 200);
  EXPECT_DOUBLE_EQ(w->y, 400);
  step(TouchPhase::ended, 500, 900);
  EXPECT_EQ(calls, (std::vector<std::string>{"press", "drag", "release"}));
  EXPECT_DOUBLE_EQ(w->Shape.X(), 200);
  EXPECT_DOUBLE_EQ(w->Shape.Y(), 400);
}

TEST_F(WindowDragTest, ADisabledWindowsFrameSwallowsTouches) {
  int pressed = 0;
  auto w = window(makeProps({{"onPress", Handler([&](const WidgetEvent&) { ++pressed; })}}));
  gui_->Enable("W", false);
  step(TouchPhase::began, 200, 320);
  step(TouchPhase::moved, 260, 320);
  step(TouchPhase::ended, 260, 320);
  EXPECT_EQ(pressed, 0);
  // dragX is on by default here, so a touch that got through would have moved the window to 160.
  EXPECT_DOUBLE_EQ(w->x, 100);
}

TEST_F(WindowDragTest, DestroyingTheWindowWhileItGlidesIsSafe) {
  auto w = window(makeProps());
  std::weak_ptr<Widget> weak = w;
  step(TouchPhase::began, 200, 320);
  for (int i = 1; i <= 3; ++i) step(TouchPhase::moved, 200 + 10 * i, 320);
  step(TouchPhase::ended, 230, 320);
  // Stops in the middle of the glide, which would run for dozens of frames more.
  frames(2);
  w->destroy();
  // Drops the test's own reference, so the expiry check tells whether the glide still holds the
  // window.
  w.reset();
  frames(10);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(gui_->GetHandle("W"));
}

// [SECTION] The touch marker

TEST_F(TouchTest, ShowTouchesMakesOneHiddenAdditiveMarkerOfTheGivenSize) {
  gui_->ShowTouches(true, 256, {1, 0, 0, 1});
  ASSERT_TRUE(gui_->Highlight);
  // Keeps the marker alive after the toolkit lets go of it, so that the last check can still ask
  // whether it was removed.
  const SpritePtr marker = gui_->Highlight;
  const Theme& th = *gui_->theme("theme_1");
  EXPECT_EQ(marker->getFrame(), th.frameOf("Frame_PressHighlight"));
  EXPECT_FALSE(marker->isVisible);
  EXPECT_EQ(marker->blendMode, BlendMode::add);
  // The size is given in stage units and the scale follows from the frame: 256 / 40 = 6.4 in this
  // theme.
  EXPECT_DOUBLE_EQ(gui_->highlightScale, 256.0 / th.widgetFrameSize);
  EXPECT_DOUBLE_EQ(marker->xScale, gui_->highlightScale);
  EXPECT_DOUBLE_EQ(marker->yScale, gui_->highlightScale);
  EXPECT_FLOAT_EQ(marker->tint().r, 1);
  EXPECT_FLOAT_EQ(marker->tint().g, 0);
  EXPECT_FLOAT_EQ(marker->tint().a, 1);

  gui_->ShowTouches(true);
  // A second call adjusts the marker that is there instead of adding another. Without a size it
  // uses 128, so the scale becomes 3.2.
  EXPECT_EQ(gui_->Highlight, marker);
  EXPECT_DOUBLE_EQ(gui_->highlightScale, 128.0 / th.widgetFrameSize);

  gui_->ShowTouches(false);
  EXPECT_FALSE(gui_->Highlight);
  EXPECT_TRUE(marker->removed());
}

TEST_F(TouchTest, ShowTouchesOffWithoutAMarkerChangesNothing) {
  const size_t before = gui_->Stage->numChildren();
  gui_->ShowTouches(false);
  EXPECT_FALSE(gui_->Highlight);
  EXPECT_EQ(gui_->Stage->numChildren(), before);
  // Switching off what is not on is not an error, so no line is printed.
  EXPECT_TRUE(lines_.empty());
}

TEST_F(TouchTest, ShowTouchesWithoutATheme) {
  gui_->ShowTouches(true, 128, {1, 1, 1, 1}, "no_such_theme");
  EXPECT_FALSE(gui_->Highlight);
  EXPECT_TRUE(
      printed("!!! WIDGET ERROR: EnableHighlight(): No theme loaded or specified theme does not exist!"));
  // Without clearing, the second check would be met by the line from the first call.
  lines_.clear();
  gui_->UnloadTheme("theme_1");
  // No theme is named and none is loaded, so there is no sheet to take the marker's picture from.
  gui_->ShowTouches(true);
  EXPECT_FALSE(gui_->Highlight);
  EXPECT_TRUE(
      printed("!!! WIDGET ERROR: EnableHighlight(): No theme loaded or specified theme does not exist!"));
}

TEST_F(TouchTest, AFlashShrinksAndFadesTheMarkerIn250Milliseconds) {
  gui_->ShowTouches(true, 256);
  gui_->_ShowTouch(300, 400);
  const SpritePtr marker = gui_->Highlight;
  EXPECT_TRUE(marker->isVisible);
  EXPECT_DOUBLE_EQ(marker->alpha, 1);
  frames(4);  // 133 ms: half way
  EXPECT_GT(marker->alpha, 0);
  EXPECT_LT(marker->alpha, 1);
  EXPECT_LT(marker->xScale, gui_->highlightScale);
  EXPECT_TRUE(marker->isVisible);
  // A second flash starts over from the full marker.
  gui_->_ShowTouch(10, 20);
  // The new flash sets alpha and scale back to full at once, before a frame has run. If the old
  // animation went on, it would pull them down from where they had been.
  EXPECT_DOUBLE_EQ(marker->alpha, 1);
  EXPECT_DOUBLE_EQ(marker->xScale, gui_->highlightScale);
  frames(9);
  EXPECT_FALSE(marker->isVisible);
  // The shrinking ends at 0.1 and not at zero, and the marker is then hidden. The next flash has
  // to restore the scale.
  EXPECT_DOUBLE_EQ(marker->xScale, 0.1);
}

// [SECTION] Rotation

TEST_F(TouchTest, RotationFollowsOnlyTheAllowedOrientations) {
  auto w = win(makeProps({{"name", "W"}, {"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}}));
  auto b = block("B");
  gui_->SetAllowedOrientations({"portrait"});
  // Changing the props does not touch the shape by itself. It stays at the old width until a
  // layout reads them, which makes it easy to see whether a rotation was acted upon.
  w->Props->set("width", 500);
  b->Props->set("width", 250);

  gui_->_onRotate("landscapeLeft");
  // landscapeLeft is not in the allowed list, so the widths already written to the props are left
  // unread.
  EXPECT_DOUBLE_EQ(w->Shape.W(), 400);
  EXPECT_DOUBLE_EQ(b->Shape.W(), 200);

  gui_->_onRotate("portrait");
  EXPECT_DOUBLE_EQ(w->Shape.W(), 500);
  EXPECT_DOUBLE_EQ(b->Shape.W(), 250);
  // The window is redrawn: its right edge follows the new width.
  EXPECT_DOUBLE_EQ(std::static_pointer_cast<Window>(w)->FrameGroup->childAt(1)->x, 500);
}

TEST_F(TouchTest, RotationRedrawsTheModalBackdrop) {
  win(makeProps({{"name", "W"}, {"modal", true}}));
  ASSERT_TRUE(gui_->Fader);
  // Holding the old rectangle keeps its address taken, so the new one cannot be mistaken for it in
  // the comparison below.
  const DisplayObjectPtr before = gui_->Fader->childAt(0);
  gui_->_onRotate("portrait");
  // The old rectangle is replaced and not covered by another; otherwise each rotation would add a
  // layer to the backdrop.
  ASSERT_EQ(gui_->Fader->numChildren(), 1u);
  auto rect = std::dynamic_pointer_cast<Shape>(gui_->Fader->childAt(0));
  ASSERT_TRUE(rect);
  EXPECT_NE(rect, before);
  EXPECT_DOUBLE_EQ(rect->width(), gui_->screenW);
  EXPECT_DOUBLE_EQ(rect->height(), gui_->screenH);
  // The backdrop begins at the screen's left and top edges as the toolkit knows them, so that with
  // the full width and height it covers the whole screen.
  EXPECT_DOUBLE_EQ(gui_->Fader->x, gui_->left);
  EXPECT_DOUBLE_EQ(gui_->Fader->y, gui_->top);
}

}  // namespace
}  // namespace kx::testing
