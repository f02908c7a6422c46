// The confirm dialog: its window, message and button rows, the release that chooses and closes,
// its defaults, and what it leaves behind (nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// Each test builds a dialog through Confirm and reads the result back by derived names: for "DLG"
// the message is DLG_TXT and the buttons are DLG_BUT1, DLG_BUT2 and so on, counted from 1.
class ConfirmTest : public ToolkitFixture {
 protected:
  PropsPtr button(const std::string& caption, int icon = 0) {
    return makeProps({{"caption", caption}, {"icon", icon}});
  }
  // The fields of `extra` are written after the defaults, so a test can replace any of them as
  // well as add handlers.
  WidgetPtr dialog(Value::List buttons, Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"},
                            {"name", "DLG"},
                            {"width", "90%"},
                            {"title", "QUESTION"},
                            {"caption", "Are you sure?"},
                            {"buttons", std::move(buttons)}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return gui_->Confirm(p);
  }
  // GetShape's result is dereferenced unchecked, so the dialog must be known to exist before this
  // is called.
  const WidgetShape& shape(const std::string& name) const { return *gui_->GetShape(name); }
  // A touch that begins and ends in the middle of a widget, in content coordinates.
  void tapOn(const std::string& name) {
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    const WidgetPtr w = gui_->GetHandle(name);
    ASSERT_TRUE(w) << name;
    const Bounds b = w->contentBounds();
    // The point is worked out before the touch begins, because the release may destroy the widget
    // it was measured on.
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    touch(TouchPhase::began, x, y);
    frames(1);
    touch(TouchPhase::ended, x, y);
    frames(1);
  }
};

TEST_F(ConfirmTest, ButtonRowsShareTheInnerWidth) {
  struct Case {
    const char* name;
    std::vector<bool> newLines;
    // Multiplied by the inner width and rounded down: a third of 500 would give 166.
    double share;     // of the inner width
    bool centred;     // the one button
    // Runs parallel to `newLines`; its size is also the button count expected in the log line.
    std::vector<int> rows;  // the row of each button
  } cases[] = {
      {"one button", {false}, 0.75, true, {0}},
      {"two buttons", {false, false}, 0.5, false, {0, 0}},
      {"three buttons", {false, false, false}, 1.0 / 3, false, {0, 0, 0}},
      {"a new line starts a second row", {false, true}, 0.5, false, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same widget names, so each one boots again before making its dialog.
    boot();
    Value::List buttons;
    for (size_t i = 0; i < c.newLines.size(); ++i) {
      PropsPtr b = button("B" + std::to_string(i + 1));
      if (c.newLines[i]) b->set("newLine", true);
      buttons.push_back(b);
    }
    ASSERT_TRUE(dialog(buttons));
    const WidgetPtr first = gui_->GetHandle("DLG_BUT1");
    ASSERT_TRUE(first);
    // The area is taken from the first button's parent, so the expected values follow the theme's
    // margins instead of repeating them here.
    const ParentArea inner = gui_->_GetParentShape(*first);
    const WidgetShape& message = shape("DLG_TXT");
    EXPECT_EQ(message.Y(), 0) << "the message comes first, under the title bar";
    const double w = std::floor(inner.w * c.share);
    double x = inner.minX;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const WidgetShape& s = shape("DLG_BUT" + std::to_string(i + 1));
      EXPECT_NEAR(s.W(), w, 1);
      // The first row 10 below the message; a second row directly below the first.
      EXPECT_EQ(s.Y(), message.Y() + message.H() + 10 + c.rows[i] * s.H());
      // A new row starts again at the left edge. The first button needs no reset, and the `i > 0`
      // test keeps `rows[i - 1]` in range.
      if (i > 0 && c.rows[i] != c.rows[i - 1]) x = inner.minX;
      if (c.centred)
        EXPECT_NEAR(s.X(), inner.minX + inner.w / 2 - s.W() / 2, 1);
      else
        EXPECT_NEAR(s.X(), x, 1);
      // The next button is expected where this one really ended, not at a multiple of `w`, so
      // rounding differences do not add up along a row.
      x = s.X() + s.W();
    }
    EXPECT_TRUE(printed("--> Widgets.Confirm(): Created dialog window with " + std::to_string(c.rows.size()) +
                        " buttons."));
  }
}

TEST_F(ConfirmTest, ReleasingAButtonChoosesItAndClosesTheDialog) {
  // The handlers hold these by reference; the tap below closes the dialog while both are still in
  // scope.
  std::vector<WidgetEvent> presses, releases;
  auto win = dialog({button("YES", 15), button("NO", 16)},
                    {{"customData", "quit"},
                     {"onPress", Handler([&](const WidgetEvent& e) { presses.push_back(e); })},
                     {"onRelease", Handler([&](const WidgetEvent& e) { releases.push_back(e); })}});
  ASSERT_TRUE(win);
  EXPECT_EQ(gui_->numModals, 1);
  ASSERT_TRUE(gui_->Fader);
  EXPECT_EQ(gui_->GetHandle("DLG_BUT2")->Props->text("caption"), "NO");

  tapOn("DLG_BUT2");
  ASSERT_EQ(presses.size(), 1u);
  ASSERT_EQ(releases.size(), 1u);
  // The event numbers the buttons from 1 in the order of the record, so "NO", the second, gives 2.
  EXPECT_EQ(presses[0].button, 2);
  EXPECT_EQ(releases[0].button, 2);
  EXPECT_EQ(releases[0].customData.toText(), "quit");
  EXPECT_EQ(std::count(sounds_.begin(), sounds_.end(), "PRESS"), 1);
  // Gone with everything it held, and the backdrop with it.
  for (const char* name : {"DLG", "DLG_TXT", "DLG_BUT1", "DLG_BUT2"}) EXPECT_FALSE(gui_->GetHandle(name)) << name;
  // `win` still points to the widget object after the dialog has closed, so valid() is what tells
  // that the widget is gone.
  EXPECT_FALSE(win->valid());
  EXPECT_EQ(gui_->numModals, 0);
  EXPECT_FALSE(gui_->Fader);
}

TEST_F(ConfirmTest, AHandlerThatClosesTheDialogItselfIsSafe_AndAnotherModalKeepsTheBackdrop) {
  // A second modal window gives the backdrop another user, so closing the dialog must lower the
  // count without taking the backdrop away.
  auto under = gui_->NewWindow(makeProps({{"theme", "theme_1"}, {"name", "UNDER"}, {"modal", true}}));
  ASSERT_TRUE(under);
  int released = 0;
  auto win = dialog({button("OK")}, {{"onRelease", Handler([&](const WidgetEvent& e) {
                                        ++released;
                                        // The dialog goes while its own release is still being
                                        // handled. The event is read afterwards, so it must not
                                        // depend on the widget being alive.
                                        gui_->GetHandle("DLG")->destroy();
                                        EXPECT_EQ(e.button, 1);
                                      })}});
  ASSERT_TRUE(win);
  EXPECT_EQ(gui_->numModals, 2);
  tapOn("DLG_BUT1");
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(gui_->GetHandle("DLG"));
  // Down from 2 by exactly one. Were the handler's destroy and the dialog's own closing both
  // counted, this would be 0 and UNDER would lose its backdrop.
  EXPECT_EQ(gui_->numModals, 1);
  EXPECT_TRUE(gui_->Fader);
}

TEST_F(ConfirmTest, DefaultsAndWhatTheRecordCannotChange) {
  // Read before Confirm, because the default name carries the widget count from before the
  // dialog's own widgets were added.
  const int count = gui_->widgetCount;
  PropsPtr p = makeProps({{"theme", "theme_1"},
                          {"caption", "Hello"},
                          {"modal", false},
                          {"x", 5},
                          {"buttons", Value::List{button("OK")}}});
  auto win = gui_->Confirm(p);
  ASSERT_TRUE(win);
  EXPECT_EQ(win->widgetName(), "AlertWin" + std::to_string(count));
  // The window's caption comes from the record's `title`, here absent; the record's own `caption`
  // is the message text.
  EXPECT_EQ(win->Props->text("caption"), "ALERT");
  // The record asked for false, but a confirm dialog is modal regardless.
  EXPECT_TRUE((*win->Props)["modal"].isTrue());
  EXPECT_EQ(gui_->numModals, 1);
  // Centred across whatever the record says.
  EXPECT_NEAR(win->Shape.X() + win->Shape.W() / 2, 360, 1);
  // A record without caption or icon makes an empty button without an icon.
  auto bare = gui_->Confirm(makeProps({{"theme", "theme_1"}, {"name", "BARE"}, {"buttons", Value::List{makeProps({})}}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(gui_->GetHandle("BARE_BUT1")->Props->text("caption"), "");
  // The fallback of -1 tells a stored 0 from a field that was never set.
  EXPECT_EQ(gui_->GetHandle("BARE_BUT1")->Props->num("icon", -1), 0);
}

TEST_F(ConfirmTest, WithoutItsThemeNothingIsMade) {
  EXPECT_FALSE(gui_->Confirm(makeProps({{"theme", "none"}, {"buttons", Value::List{button("OK")}}})));
  EXPECT_TRUE(printed("!!! Widgets.Alert(): Specified theme does not exist."));
  // The refusal must come without side effects: a modal counted for a dialog that does not exist
  // would never be counted down again.
  EXPECT_EQ(gui_->numModals, 0);
  EXPECT_FALSE(gui_->Fader);
}

TEST_F(ConfirmTest, AnOpenTextEntryIsCommittedFirst) {
  auto in = gui_->NewInput(makeProps({{"theme", "theme_1"}, {"name", "INP"}, {"caption", "Anna"}}));
  ASSERT_TRUE(in);
  gui_->openInput(*in);
  // Typed text goes after the existing caption, so "Anna" and "lena" make the "Annalena" expected
  // below.
  backend_->push(TextEvent{"lena"});
  frames(1);
  ASSERT_TRUE(dialog({button("OK")}));
  // The toolkit's reference to the open entry has expired, which is how it shows that no entry is
  // being edited.
  EXPECT_TRUE(gui_->Input.expired());
  EXPECT_EQ(in->Props->text("caption"), "Annalena");
  EXPECT_EQ(gui_->numModals, 1) << "the entry's backdrop became the dialog's";
  EXPECT_EQ(engine_->keyboardFocus(), nullptr);
}

}  // namespace
}  // namespace kx::testing
