// The sim and the toolkit's widgets: press, release and tap by name reach a widget as a finger
// would, what a finger cannot reach is refused with its line, and the dump lists the registry.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "engine/engine.h"
#include "toolkit/toolkit.h"
#include "tools/sim/dump.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

// A widget kind for the tests: one rectangle of its size that takes touches.
class Pad : public Widget {
 public:
  explicit Pad(Toolkit& gui) : Widget(gui, TYPE_BUTTON) {}
  // The face goes into the pad's own group and takes its size from Shape, so it covers what the
  // props asked for, and a pad built this way can be hit anywhere on that rectangle.
  void _build() override {
    auto face = newRect(std::static_pointer_cast<Group>(self()), 0, 0, Shape.W(), Shape.H());
    // Both anchors at 0 lay the face out from the pad's own origin instead of centring it there.
    // It then spans 0 to W and 0 to H, and the middle of a 200 × 100 pad is (100, 50).
    face->anchorX = face->anchorY = 0;
  }
  void _update() override {
    // While a fade runs it owns alpha; setting the resting value here would undo the fade.
    if (!isFading) alpha = restingAlpha();
    xScale = yScale = Props->num("scale", 1);
  }
};

// One handler call as note() records it. The position is in the widget's own units, and the frame
// number lets a test tell two events of one frame from events of neighbouring frames.
struct Heard {
  std::string what, name;
  double lx = 0, ly = 0;
  bool inside = false;
  long long frame = 0;
};

class SimWidgets : public ::testing::Test {
 protected:
  // GUI exists only once the app has run a frame, and pad() and window() dereference it, so
  // nothing may be built before this step.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.step("frames 1", error)) << error;
    ASSERT_NE(GUI, nullptr);
  }

  // A pad of 200 × 100 at (100, 200) on the stage unless the props say otherwise.
  WidgetPtr pad(const std::string& name, PropsPtr props = makeProps()) {
    // Defaults fill only the keys the caller left out, and they are written into the caller's own
    // table. The default argument makes a new table for each call, so two pads never share one.
    for (auto [key, value] :
         {std::pair<const char*, Value>{"x", 100}, {"y", 200}, {"width", 200}, {"height", 100}})
      if (!props->has(key)) props->set(key, value);
    props->set("name", name);
    props->set("theme", "theme_1");
    // A test that passes its own onPress replaces the recorder, so that pad's presses no longer
    // appear in heard, while its releases still do.
    if (!props->has("onPress")) props->set("onPress", note("press"));
    if (!props->has("onRelease")) props->set("onRelease", note("release"));
    auto w = std::make_shared<Pad>(*GUI);
    // finish() may follow only a successful adopt(). A refused pad comes back as null, which the
    // tests that depend on it assert.
    if (!GUI->adopt(w, props, "NewPad", 10, 10, 9999, 9999)) return nullptr;
    GUI->finish(w, "");
    return w;
  }

  // Fills in defaults as pad() does, but sets no handlers: a window is recorded only where a test
  // passes note() itself. The caption and the height of 300 are read back by the dump test.
  WidgetPtr window(const std::string& name, PropsPtr props = makeProps()) {
    for (auto [key, value] : {std::pair<const char*, Value>{"theme", "theme_1"},
                              {"x", "center"},
                              {"y", "center"},
                              {"width", "80%"},
                              {"height", 300},
                              {"caption", "Test"},
                              {"closeButton", true}})
      if (!props->has(key)) props->set(key, value);
    props->set("name", name);
    return GUI->NewWindow(props);
  }

  // The event is recorded when the handler runs, so the frame number is that of the delivery. The
  // handler holds a pointer to this fixture and its own copy of the word.
  Handler note(const std::string& what) {
    return [this, what](const WidgetEvent& e) {
      heard.push_back({what, e.name, e.lx, e.ly, e.inside, sim.engine()->frameCount()});
    };
  }

  // Runs a script on the running app; the error names the line ("t.sim:2: ...").
  bool run(const std::string& script) {
    // The scripts share one runner, so held presses, widgets and the frame count carry over: a
    // press in one call can be released in the next.
    std::istringstream in(script);
    return sim.run(in, "t.sim");
  }

  std::vector<std::string> whatWasHeard() const {
    // Entries read "press:PAD". A window's own press carries an empty name and reads "press:".
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(h.what + ":" + h.name);
    return out;
  }

  ScriptRunner sim;
  std::vector<Heard> heard;
};

using Names = std::vector<std::string>;

// [SECTION] Press, release, tap

TEST_F(SimWidgets, PressAndReleaseReachTheWidgetAtTheMiddleOfWhatIsOnTheScreen) {
  // The expected points follow from the part that shows. A pad 200 wide at x = -100 shows only
  // from 0 to 100; the middle of that is 50 on the screen, which is 150 from the pad's own left
  // edge.
  const struct {
    const char* what;
    PropsPtr props;
    double lx, ly;  // where the pad hears the press, in its own units
    bool inWindow;
  } cases[] = {
      {"on the stage", makeProps(), 100, 50, false},
      // Its size is given as drawn: 100 × 50 of its own units, shown twice as large.
      {"scaled", makeProps({{"scale", 2}}), 50, 25, false},
      // Only its right half is on the screen: the finger goes to the middle of that.
      {"half off the left edge", makeProps({{"x", -100}}), 150, 50, false},
      {"inside a window", makeProps({{"parentGroup", "WIN_TEST"}, {"x", 10}, {"y", 10}}), 100, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    GUI->RemoveAllWidgets();
    // The window is there in every case, also for pads on the stage, so that its silence there is
    // tested too. It comes before the pad because the pad may name it as its parent.
    ASSERT_TRUE(window("WIN_TEST", makeProps({{"onWidgetPress", note("window")}, {"y", 700}})));
    ASSERT_TRUE(pad("PAD", c.props));

    const long long before = sim.engine()->frameCount();
    ASSERT_TRUE(run("press PAD")) << sim.error();
    // A press costs exactly one frame, and its handlers have run by the time the script returns.
    EXPECT_EQ(sim.engine()->frameCount(), before + 1);
    ASSERT_FALSE(heard.empty());
    // The last entry is the pad's own: inside a window, the window's onWidgetPress is heard before
    // it.
    const Heard press = heard.back();
    EXPECT_EQ(press.what, "press");
    EXPECT_NEAR(press.lx, c.lx, 1e-9);
    EXPECT_NEAR(press.ly, c.ly, 1e-9);

    ASSERT_TRUE(run("release PAD")) << sim.error();
    ASSERT_EQ(heard.back().what, "release");
    EXPECT_TRUE(heard.back().inside);
    // The window listens only for presses of its widgets, so it adds one entry before the pad's
    // press and none for the release.
    const Names expected =
        c.inWindow ? Names{"window:PAD", "press:PAD", "release:PAD"} : Names{"press:PAD", "release:PAD"};
    EXPECT_EQ(whatWasHeard(), expected);
  }
}

TEST_F(SimWidgets, AWindowIsPressedOnItsFrame) {
  ASSERT_TRUE(window("WIN_TEST", makeProps({{"onPress", note("press")}, {"onRelease", note("release")}})));
  // The tap after the release shows that the window can be pressed again; it adds a press and a
  // release of its own.
  ASSERT_TRUE(run("press WIN_TEST\nrelease WIN_TEST\ntap WIN_TEST")) << sim.error();
  EXPECT_EQ(whatWasHeard(), (Names{"press:", "release:", "press:", "release:"}));
}

TEST_F(SimWidgets, TheTouchGoesWhereARealOneWouldGo) {
  // A pad under another: the one on top takes the finger.
  pad("UNDER");
  // UNDER covers x from 100 to 300 and OVER from 150 to 350. The tap aims at UNDER's middle, x =
  // 200, which lies in both, and OVER, made later, is on top.
  pad("OVER", makeProps({{"x", 150}}));
  ASSERT_TRUE(run("tap UNDER")) << sim.error();
  EXPECT_EQ(whatWasHeard(), (Names{"press:OVER", "release:OVER"}));

  // A modal window's backdrop covers the pad: the press is delivered, the backdrop keeps it.
  heard.clear();
  ASSERT_TRUE(window("WIN_MODAL", makeProps({{"modal", true}, {"y", 800}})));
  // Without a backdrop the empty list below would prove nothing about it.
  ASSERT_NE(GUI->Fader, nullptr);
  // Being covered is no error for the script: both lines succeed, and the release finds its press
  // although UNDER never heard it.
  ASSERT_TRUE(run("press UNDER\nrelease UNDER")) << sim.error();
  EXPECT_TRUE(heard.empty());
}

TEST_F(SimWidgets, ABatchPressesAndReleasesInOneFrameAndTapTakesTwo) {
  pad("PAD");
  ASSERT_TRUE(run("batch\npress PAD\nrelease PAD\nend")) << sim.error();
  ASSERT_EQ(heard.size(), 2u);
  // Outside a batch each press ends its own frame; inside one, both lines are delivered in the
  // same frame.
  EXPECT_EQ(heard[0].frame, heard[1].frame);

  heard.clear();
  ASSERT_TRUE(run("tap PAD")) << sim.error();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].frame, heard[0].frame + 1);
}

TEST_F(SimWidgets, EveryHeldWidgetHasAFingerOfItsOwn) {
  pad("A");
  // B starts at y = 400, below A's lower edge at 300, so the two fingers cannot land on the same
  // pad.
  pad("B", makeProps({{"y", 400}}));
  // The plain touch holds touch 0 throughout; it lands on nothing.
  ASSERT_TRUE(run("touch down 700 1200\npress A\npress B\nrelease A")) << sim.error();
  // Lifting A's finger must not end the press on B, which is still held.
  EXPECT_EQ(whatWasHeard(), (Names{"press:A", "press:B", "release:A"}));
  ASSERT_TRUE(run("release B\ntouch up 700 1200")) << sim.error();
  // heard was not cleared, so the list goes on from the one above. The plain touch adds nothing to
  // it.
  EXPECT_EQ(whatWasHeard(), (Names{"press:A", "press:B", "release:A", "release:B"}));
}

TEST_F(SimWidgets, AFingerLiftsWhereItWentDown) {
  const struct {
    const char* what;
    void (*onPress)(Widget&);
    bool inside;
  } cases[] = {
      {"the widget hides itself", [](Widget& w) { w.show(false); }, true},
      {"the widget moves away", [](Widget& w) { w.setPos(400, 900); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    GUI->RemoveAllWidgets();
    auto onPress = c.onPress;
    pad("PAD", makeProps({{"onPress", Handler([onPress](const WidgetEvent& e) { onPress(*e.Widget); })}}));
    ASSERT_TRUE(run("press PAD\nrelease PAD")) << sim.error();
    // The test's own onPress records nothing, so the release is the only entry. It arrives even
    // though the pad has hidden itself or moved.
    ASSERT_EQ(whatWasHeard(), Names{"release:PAD"});
    // The finger lifts at (200, 250), where it went down. The hidden pad still lies there, so the
    // release is inside; the pad moved to (400, 900) does not.
    EXPECT_EQ(heard[0].inside, c.inside);
  }
}

// [SECTION] Refused

TEST(SimWidgetsRefused, WhatAFingerCannotReachStopsTheScriptAtItsLine) {
  const struct {
    const char* script;
    int line;
    const char* says;
  } cases[] = {
      {"press NOPE", 1, "press: no widget is named \"NOPE\" (there are "},
      {"frames 1\nrelease NOPE", 2, "release: no widget is named \"NOPE\""},
      {"tap NOPE", 1, "tap: no widget is named \"NOPE\""},
      {"press GONE", 1, "no widget is named \"GONE\""},
      {"press HIDDEN", 1, "press: HIDDEN cannot be pressed: it is hidden"},
      {"tap HIDDEN", 1, "HIDDEN cannot be pressed: it is hidden"},
      {"press IN_HIDDEN", 1, "IN_HIDDEN cannot be pressed: window WIN_HIDDEN holding it is hidden"},
      {"press OFF", 1, "OFF cannot be pressed: no part of it is on the screen"},
      {"release PAD", 1, "release: PAD is not pressed (press PAD comes first)"},
      {"press PAD\nrelease PAD\nrelease PAD", 3, "PAD is not pressed"},
      {"press PAD\npress PAD", 2, "PAD is pressed already (pressed at line 1)"},
      {"press VANISH\nrelease VANISH", 2, "VANISH was removed after its press (pressed at line 1)"},
      {"batch\npress PAD\npress HIDDEN\nend", 3, "HIDDEN cannot be pressed"},
      {"press", 1, "missing NAME (press NAME)"},
      {"release PAD PAD", 1, "unexpected \"PAD\" (release NAME)"},
      {"tap 3x 5", 1, "X \"3x\" is not a number"},
      {"scene demo\npress PAD", 2, "the demo scene has no widgets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case gets its own runner, because a script that stops midway may leave a press held or
    // another scene showing.
    ScriptRunner sim;
    std::string error;
    ASSERT_TRUE(sim.step("frames 1", error)) << error;
    int pressed = 0;
    // The lambda returns nothing because ASSERT_TRUE leaves by a plain return, which also means
    // that a failure there ends the lambda and not the test.
    auto make = [&](const std::string& name, PropsPtr props) {
      for (auto [key, value] :
           {std::pair<const char*, Value>{"x", 100}, {"y", 200}, {"width", 200}, {"height", 100}})
        if (!props->has(key)) props->set(key, value);
      props->set("name", name);
      props->set("theme", "theme_1");
      if (!props->has("onPress")) props->set("onPress", Handler([&](const WidgetEvent&) { ++pressed; }));
      auto w = std::make_shared<Pad>(*GUI);
      ASSERT_TRUE(GUI->adopt(w, props, "NewPad", 10, 10, 9999, 9999));
      GUI->finish(w, "");
    };
    make("PAD", makeProps());
    make("HIDDEN", makeProps());
    GUI->Show("HIDDEN", false);
    make("OFF", makeProps({{"x", 2000}}));
    make("GONE", makeProps());
    // A destroyed widget leaves the registry, so its name is refused like one that never existed.
    GUI->GetHandle("GONE")->destroy();
    // VANISH removes itself during its own press, so the later release has a recorded press but no
    // widget. Its handler replaces the counting one.
    make("VANISH", makeProps({{"onPress", Handler([](const WidgetEvent& e) { e.Widget->destroy(); })}}));
    ASSERT_TRUE(GUI->NewWindow(
        makeProps({{"theme", "theme_1"}, {"name", "WIN_HIDDEN"}, {"width", 400}, {"height", 400}})));
    make("IN_HIDDEN", makeProps({{"parentGroup", "WIN_HIDDEN"}, {"x", 10}, {"y", 10}}));
    // Only the window is hidden, after its pad has been built. IN_HIDDEN keeps its own visible
    // flag, so the refusal has to come from the window.
    GUI->Show("WIN_HIDDEN", false);

    // The added line would carry the frame count to 1000 if the script ran on after the error; the
    // check on frameCount() below relies on that.
    std::istringstream in(std::string(c.script) + "\nframes 1000\n");
    EXPECT_FALSE(sim.run(in, "t.sim"));
    const std::string at = "t.sim:" + std::to_string(c.line) + ": ";
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file and line.
    EXPECT_EQ(sim.error().rfind(at, 0), 0u) << sim.error();
    EXPECT_NE(sim.error().find(c.says), std::string::npos) << sim.error();
    EXPECT_LT(sim.engine()->frameCount(), 1000);
    // A refused press never reaches a hidden or missing widget.
    if (std::string(c.script).find("PAD") == std::string::npos) {
      EXPECT_EQ(pressed, 0);
    }
  }
}

// [SECTION] The dump

// The name field as the ranking window makes it: the script taps it, types letters the filter
// drops and one past the limit, ends the entry with Enter, and nothing of the entry is left.
TEST_F(SimWidgets, AScriptTypesIntoAnInputField) {
  ASSERT_TRUE(window("WIN_NAME"));
  ASSERT_TRUE(GUI->NewInput(makeProps({{"theme", "theme_1"},
                                       {"name", "INP_NAME"},
                                       {"parentGroup", "WIN_NAME"},
                                       {"x", "center"},
                                       {"y", "auto"},
                                       {"width", "90%"},
                                       {"caption", ""},
                                       {"allowedChars", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ "},
                                       {"maxChars", 10},
                                       {"notEmpty", true},
                                       {"quitCaption", "TAP SCREEN OR ENTER TO QUIT"}})));
  // "Zoë!" leaves "Zo", since ë and ! are not allowed. The second text then fills up to ten
  // characters, "Zo_the-bes", and the rest is dropped. The open entry counts as one modal until
  // Enter.
  ASSERT_TRUE(run("tap INP_NAME\n"
                  "expect /gui/numModals == 1\n"
                  "type Zoë!\n"
                  "type _the-best_one\n"
                  "expect /gui/widgets/INP_NAME/caption == \"Zo_the-bes\"\n"
                  "key return\n"
                  "expect /gui/numModals == 0\n"
                  "expect /gui/widgets/INP_NAME/caption == \"Zo_the-bes\"\n"))
      << sim.error();
  EXPECT_TRUE(GUI->Input.expired());
  // Keyboard focus must be given back, or later keys would still go to the closed entry.
  EXPECT_EQ(sim.engine()->keyboardFocus(), nullptr);
  // A tap beside the field, on the backdrop, ends the entry too.
  ASSERT_TRUE(run("tap INP_NAME\nexpect /gui/numModals == 1\ntap 360 1200\nexpect /gui/numModals == 0\n"))
      << sim.error();
  GUI->RemoveAllWidgets();
  ASSERT_TRUE(run("expect /gui/widgets == {}\nexpect /gui/numModals == 0\nexpect /gui/Fader == false\n"))
      << sim.error();
}

TEST_F(SimWidgets, TheDumpListsEveryWidgetWithItsFields) {
  ASSERT_TRUE(window("WIN_TEST", makeProps({{"modal", true}})));
  pad("PAD", makeProps({{"caption", "Go"}, {"alpha", 0.5}}));
  pad("IN_HIDDEN", makeProps({{"parentGroup", "WIN_TEST"}, {"x", 10}, {"y", 20}, {"enabled", false}}));
  pad("A/B~C");
  // Hiding comes after everything is built. The hidden modal window still counts in numModals and
  // keeps its backdrop, as the checks below expect.
  GUI->Show("WIN_TEST", false);

  const nlohmann::json gui = dumpState(*sim.engine(), sim.app())["gui"];
  EXPECT_EQ(gui["numModals"], 1);
  EXPECT_EQ(gui["Fader"], true);
  EXPECT_EQ(gui["widgets"].size(), 4u);
  // The whole object is compared, so a field added to the dump or missing from it fails here as
  // well as a wrong value.
  EXPECT_EQ(gui["widgets"]["PAD"], (nlohmann::json{{"kind", "button"},
                                                   {"typ", 3},
                                                   {"x", 100},
                                                   {"y", 200},
                                                   {"w", 200},
                                                   {"h", 100},
                                                   {"isVisible", true},
                                                   {"visible", true},
                                                   {"alpha", 0.5},
                                                   {"enabled", true},
                                                   {"caption", "Go"}}));
  const nlohmann::json& inside = gui["widgets"]["IN_HIDDEN"];
  // isVisible is the widget's own flag, while visible also takes in the window holding it: the pad
  // was never hidden, but it does not show.
  EXPECT_EQ(inside["isVisible"], true);
  EXPECT_EQ(inside["visible"], false);
  EXPECT_EQ(inside["enabled"], false);
  EXPECT_EQ(inside["x"], 10);
  const nlohmann::json& win = gui["widgets"]["WIN_TEST"];
  // The width was given as "80%", so the dump is compared with the size the toolkit worked out.
  const WidgetShape& shape = GUI->GetHandle("WIN_TEST")->Shape;
  EXPECT_EQ(win["kind"], "window");
  EXPECT_EQ(win["typ"], 1);
  EXPECT_EQ(win["w"], shape.W());
  EXPECT_EQ(win["h"], 300);
  EXPECT_EQ(win["isVisible"], false);
  EXPECT_EQ(win["caption"], "Test");

  // The same through the script's pointers, with a name that needs escaping.
  ASSERT_TRUE(
      run("expect /gui/widgets/WIN_TEST/visible == false\n"
          "expect /gui/widgets/PAD/caption == \"Go\"\n"
          "expect /gui/widgets/A~1B~0C/kind == \"button\"\n"
          "expect /gui/numModals == 1\n"))
      << sim.error();
  // A pointer to nothing is an error that names the path, not a comparison that comes out false.
  // In the names above, ~1 stands for / and ~0 for ~, as JSON Pointer has it.
  EXPECT_FALSE(run("expect /gui/widgets/NOPE/visible == true"));
  EXPECT_NE(sim.error().find("/gui/widgets/NOPE/visible is not in the state"), std::string::npos)
      << sim.error();
}

}  // namespace
}  // namespace kx::sim
