// The key focus: arrows step through the front window's buttons in layout order, round from the
// last to the first, over hidden and disabled ones; Enter presses the focused button through the
// touch handler; the outline follows the focus and is drawn over the window's other widgets.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

class FocusTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    // The keys reach the toolkit as the app hands them on.
    engine_->input().addKeyListener([this](const KeyEvent& e) { return gui_->OnFocusKey(e); });
  }
  WidgetPtr window(const std::string& name, double x = 100, double y = 300) {
    return gui_->NewWindow(makeProps(
        {{"name", name}, {"theme", "theme_1"}, {"x", x}, {"y", y}, {"width", 500}, {"height", 400}}));
  }
  // A button of `window` at (x, y) inside it, recording its presses and releases in `events_`.
  WidgetPtr button(const std::string& name, const std::string& window, double x, double y) {
    return gui_->NewButton(makeProps(
        {{"name", name},
         {"theme", "theme_1"},
         {"parentGroup", window},
         {"x", x},
         {"y", y},
         {"width", 150},
         {"caption", name},
         {"onPress", Handler([this, name](const WidgetEvent&) { events_.push_back(name + " press"); })},
         {"onRelease", Handler([this, name](const WidgetEvent& e) {
            events_.push_back(name + (e.inside ? " release" : " release outside"));
          })}}));
  }
  // Two rows of two, made out of their layout order.
  void grid() {
    window("W");
    button("D", "W", 250, 200);
    button("A", "W", 50, 50);
    button("C", "W", 50, 200);
    button("B", "W", 250, 50);
  }
  void key(const std::string& name) {
    backend_->push(KeyEvent{name, KeyPhase::down, false});
    backend_->push(KeyEvent{name, KeyPhase::up, false});
    frames(1);
  }
  std::string focused() const {
    const WidgetPtr w = gui_->FocusedButton();
    return w ? w->widgetName() : "";
  }
  std::vector<std::string> events_;
};

TEST_F(FocusTest, ArrowsStepInLayoutOrderAndGoRound) {
  grid();
  struct Step {
    const char* key;
    const char* focus;
  };
  // Nothing is focused until the first arrow: forward starts at the first, back at the last.
  const std::vector<std::vector<Step>> runs{
      {{"down", "A"}, {"down", "B"}, {"right", "C"}, {"down", "D"}, {"down", "A"}},
      {{"up", "D"}, {"left", "C"}, {"up", "B"}, {"up", "A"}, {"up", "D"}},
      {{"right", "A"}, {"left", "D"}, {"right", "A"}},
  };
  for (const auto& run : runs) {
    gui_->ClearFocus();
    EXPECT_EQ(focused(), "");
    std::string trace;
    for (const Step& s : run) {
      trace += std::string(s.key) + " ";
      key(s.key);
      EXPECT_EQ(focused(), s.focus) << trace;
    }
  }
}

TEST_F(FocusTest, HiddenAndDisabledButtonsAreSteppedOver) {
  grid();
  gui_->Show("B", false);
  gui_->Enable("C", false);
  for (const char* expected : {"A", "D", "A"}) {
    key("down");
    EXPECT_EQ(focused(), expected);
  }
  // A focused button that is hidden loses the focus; the next arrow starts again.
  gui_->Show("A", false);
  EXPECT_EQ(focused(), "");
  key("down");
  EXPECT_EQ(focused(), "D");
  // A disabled window has nothing to focus.
  gui_->Enable("W", false);
  EXPECT_FALSE(gui_->MoveFocus(1));
  EXPECT_EQ(focused(), "");
}

TEST_F(FocusTest, TheFrontWindowHasTheFocus) {
  grid();
  window("V", 150, 350);
  button("V1", "V", 50, 50);
  button("V2", "V", 50, 150);
  key("down");
  EXPECT_EQ(focused(), "V1");
  // Brought in front, the first window's buttons are the ones stepped through.
  gui_->GetHandle("W")->toFront();
  key("down");
  EXPECT_EQ(focused(), "A");
  gui_->Show("W", false);
  key("up");
  EXPECT_EQ(focused(), "V2");
  // With no window shown the keys are not the toolkit's.
  gui_->Show("V", false);
  EXPECT_EQ(gui_->FocusWindow(), nullptr);
  EXPECT_FALSE(gui_->OnFocusKey(KeyEvent{"down", KeyPhase::down, false}));
  EXPECT_FALSE(gui_->OnFocusKey(KeyEvent{"return", KeyPhase::down, false}));
}

TEST_F(FocusTest, EnterPressesAndReleasesTheFocusedButton) {
  grid();
  // Without a focused button, Enter does nothing.
  key("return");
  EXPECT_TRUE(events_.empty());
  key("down");
  key("down");
  for (const char* enter : {"return", "keypad enter"}) {
    events_.clear();
    key(enter);
    EXPECT_EQ(events_, (std::vector<std::string>{"B press", "B release"})) << enter;
  }
  // A held Enter presses once.
  events_.clear();
  backend_->push(KeyEvent{"return", KeyPhase::down, false});
  backend_->push(KeyEvent{"return", KeyPhase::down, true});
  backend_->push(KeyEvent{"return", KeyPhase::down, true});
  backend_->push(KeyEvent{"return", KeyPhase::up, false});
  frames(1);
  EXPECT_EQ(events_, (std::vector<std::string>{"B press", "B release"}));
  // A press that disables the button goes no further, as with a finger.
  gui_->Set("B", "onPress", Handler([this](const WidgetEvent&) { gui_->Enable("B", false); }));
  events_.clear();
  key("return");
  EXPECT_TRUE(events_.empty());
}

// The outline's box in content units, or nothing while it is not drawn.
std::optional<Bounds> outline(const Toolkit& gui) {
  if (!gui.FocusMarker || gui.FocusMarker->removed() || !gui.FocusMarker->isVisible) return std::nullopt;
  return gui.FocusMarker->contentBounds();
}

// Whether `box` goes round the whole of `w` with room to spare on every side.
bool goesRound(const Bounds& box, const Widget& w) {
  const Vec2 topLeft = w.localToContent(0, 0), bottomRight = w.localToContent(w.Shape.W(), w.Shape.H());
  return box.xMin < topLeft.x && box.xMax > bottomRight.x && box.yMin < topLeft.y && box.yMax > bottomRight.y;
}

TEST_F(FocusTest, TheOutlineGoesRoundTheFocusedButtonAndFollowsIt) {
  grid();
  key("down");
  ASSERT_TRUE(outline(*gui_));
  EXPECT_TRUE(goesRound(*outline(*gui_), *gui_->GetHandle("A")));
  key("down");
  EXPECT_TRUE(goesRound(*outline(*gui_), *gui_->GetHandle("B")));
  // Moved, it is followed; the window sliding away takes it along.
  gui_->Set("B", "x", 300);
  frames(1);
  EXPECT_TRUE(goesRound(*outline(*gui_), *gui_->GetHandle("B")));
  gui_->GetHandle("W")->x += 40;
  frames(1);
  EXPECT_TRUE(goesRound(*outline(*gui_), *gui_->GetHandle("B")));
  // Hidden, the button has no outline; shown again, it has the focus and the outline back.
  gui_->Show("B", false);
  frames(1);
  EXPECT_FALSE(outline(*gui_));
  gui_->Show("B", true);
  frames(1);
  ASSERT_TRUE(outline(*gui_));
  EXPECT_TRUE(goesRound(*outline(*gui_), *gui_->GetHandle("B")));
  // A window in front has the keys: the one behind shows no outline until it is in front again.
  window("V", 150, 350);
  frames(1);
  EXPECT_FALSE(outline(*gui_));
  gui_->Show("V", false);
  frames(1);
  EXPECT_TRUE(outline(*gui_));
  // Removed, the button takes the focus with it: one made again under its name is not focused.
  gui_->_RemoveWidget("B");
  frames(1);
  EXPECT_EQ(gui_->focusName, "");
  EXPECT_FALSE(outline(*gui_));
  button("B", "W", 250, 50);
  frames(1);
  EXPECT_EQ(focused(), "");
  EXPECT_FALSE(outline(*gui_));
  gui_->ClearFocus();
  EXPECT_FALSE(gui_->FocusMarker);
}

TEST_F(FocusTest, TheOutlineIsNotCoveredByTheButtonsDrawnAfterTheFocusedOne) {
  // Two buttons nearly touching: the upper one's outline reaches over the lower one, and over the
  // upper one's neighbour to the right.
  window("W");
  const WidgetPtr upper = button("UPPER", "W", 50, 50);
  const double h = upper->Shape.H(), w = upper->Shape.W();
  button("LOWER", "W", 50, 50 + h + 2);
  button("RIGHT", "W", 50 + w + 2, 50);
  frames(2);
  key("down");
  ASSERT_EQ(focused(), "UPPER");
  const BitmapPtr frame = engine_->capture();
  ASSERT_TRUE(frame);
  // Halfway along the outline's lower and right sides, within its stroke.
  const Vec2 below = upper->localToContent(w / 2, h + 5), right = upper->localToContent(w + 5, h / 2);
  for (const Vec2& at : {below, right}) {
    const uint32_t p = frame->pixel(int(at.x), int(at.y));
    SCOPED_TRACE(::testing::Message() << "at " << at.x << ", " << at.y << ": " << std::hex << p);
    EXPECT_GT((p >> 16) & 0xff, 0xe0u);  // the outline's yellow
    EXPECT_GT((p >> 8) & 0xff, 0xb0u);
    EXPECT_LT(p & 0xff, 0x70u);
  }
}

}  // namespace
}  // namespace kx::testing
