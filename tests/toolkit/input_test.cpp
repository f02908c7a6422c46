// The input field: what it keeps of a text, its frame and shown text, and the native field it opens
// on a tap: typing through the engine, closing by Enter, Escape, a touch beside it or on another
// widget, the text it brings back, and the modal backdrop it shares with windows.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// The player's name field of the ranking window.
constexpr const char* kNameChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";

// The cut to maxChars comes first and the filter second, so dropped characters still use up the
// limit. "Mr. O'Brien!!" with a limit of 10 is cut to "Mr. O'Brie", then loses the point and the
// apostrophe: "Mr OBrie".
TEST(FilterInputText, KeepsTheFirstCharactersThatAreAllowed) {
  struct Case {
    const char* name;
    const char* text;
    // An empty set lets every character through. Matching goes by whole UTF-8 characters, so the
    // lone byte \xC3 does not admit "é", though "é" starts with it.
    const char* allowed;
    // No value means no limit, which differs from 0.0: that one keeps nothing.
    std::optional<double> maxChars;
    // Characters that pass even when the allowed set lacks them, as "|" does beside the set "ab".
    const char* keep;
    const char* result;
  } cases[] = {
      {"no rules", "Zoë !", "", {}, "", "Zoë !"},
      {"an accented letter is dropped", "Zoé", kNameChars, 10.0, "", "Zo"},
      {"a sign is dropped", "Max!", kNameChars, 10.0, "", "Max"},
      {"the eleventh character is cut", "abcdefghijk", kNameChars, 10.0, "", "abcdefghij"},
      {"the limit counts characters, not bytes", "äöüßäöüßäöü", "", 10.0, "", "äöüßäöüßäö"},
      {"allowed characters may be UTF-8", "Größe", "GrößeE", {}, "", "Größe"},
      {"no byte of a character passes alone", "é", "\xC3", {}, "", ""},
      {"the limit comes before the filter", "Mr. O'Brien!!", kNameChars, 10.0, "", "Mr OBrie"},
      {"a limit of nothing", "abc", "", 0.0, "", ""},
      {"a fractional limit rounds down", "abc", "", 2.7, "", "ab"},
      {"the keyboard's cursor always stays", "ab|", "ab", {}, "|", "ab|"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filterInputText(c.text, c.allowed, c.maxChars, c.keep), c.result) << c.name;
}

// Drives the field through touches, text and key events pushed into the backend, each followed by
// a frame, and compares the recorded events with the state of the widget and the toolkit.
class InputTest : public ToolkitFixture {
 protected:
  // An input field at (100, 200), 300 wide, that records its events.
  std::shared_ptr<InputField> input(Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"},
                            {"name", "INP"},
                            {"x", 100},
                            {"y", 200},
                            {"width", 300},
                            {"caption", "Anna"},
                            {"quitCaption", "Tap beside the field to finish."},
                            {"onFocus", recorder("focus")},
                            {"onChange", recorder("change")},
                            {"onBlur", recorder("blur")}});
    // The caller's properties are set after the defaults and replace them, so a test names only
    // what differs. A second field in the same toolkit needs its own name.
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    // A refused widget comes back as null, and the cast passes that null on to the test.
    return std::dynamic_pointer_cast<InputField>(gui_->NewInput(p));
  }
  Handler recorder(const std::string& what) {
    // An entry joins the event's name and its value, such as "focus:Anna". The handler captures
    // the fixture, so it may only run while the fixture lives.
    return Handler([this, what](const WidgetEvent& e) { events_.push_back(what + ":" + e.value.toText()); });
  }
  double f() const { return gui_->theme("theme_1")->widgetFrameSize; }
  void tapAt(double x, double y) {
    touch(TouchPhase::began, x, y);
    frames(1);
    touch(TouchPhase::ended, x, y);
    frames(1);
  }
  // Aims at the middle, taking x and y as the top left corner in screen coordinates. That does not
  // hold for a widget placed inside a window.
  void tap(const Widget& w) { tapAt(w.x + w.Shape.W() / 2, w.y + w.Shape.H() / 2); }
  void type(const std::string& text) {
    // The whole string travels as one event, so several characters make one edit and one onChange.
    backend_->push(TextEvent{text});
    frames(1);
  }
  void key(const char* name) {
    backend_->push(KeyEvent{name, KeyPhase::down, false});
    frames(1);
  }
  // Both halves are needed: the toolkit's weak record must point to this very widget, and the
  // widget must hold a native field.
  bool open(const InputField& field) const { return gui_->Input.lock().get() == &field && field.NativeField; }
  // Nothing of a native field is left: no record, no backdrop, no keyboard focus.
  void expectClosed() const {
    EXPECT_TRUE(gui_->Input.expired());
    // Modal windows count here too, so this check only fits tests that have no modal window open.
    EXPECT_EQ(gui_->numModals, 0);
    EXPECT_FALSE(gui_->Fader);
    EXPECT_EQ(engine_->keyboardFocus(), nullptr);
    EXPECT_FALSE(backend_->textInputOn());
  }
  // Kept in order of arrival, so a test can compare the full sequence or just the last entry.
  std::vector<std::string> events_;
};

// [SECTION] The widget

TEST_F(InputTest, NewInputBuildsItsFrameAndShowsItsCaption) {
  auto in = input({{"width", 10}});
  ASSERT_TRUE(in);
  EXPECT_TRUE(printed("--> Widgets.NewInput(): Created new input field 'INP'."));
  EXPECT_EQ(in->typ, TYPE_INPUT);
  // The width rises to its minimum, 2.1 frames; the height is one frame.
  EXPECT_DOUBLE_EQ(in->Shape.W(), std::round(2.1 * f()));
  EXPECT_DOUBLE_EQ(in->Shape.H(), f());
  const Theme& th = *gui_->theme("theme_1");
  EXPECT_EQ(in->Left->getFrame(), th.frameOf("Frame_Input_L"));
  EXPECT_EQ(in->Middle->getFrame(), th.frameOf("Frame_Input_M"));
  EXPECT_EQ(in->Right->getFrame(), th.frameOf("Frame_Input_R"));
  EXPECT_DOUBLE_EQ(in->Middle->x, f());
  EXPECT_DOUBLE_EQ(in->Right->x, in->Shape.W());
  EXPECT_EQ(in->Shown->text(), "Anna");
  EXPECT_DOUBLE_EQ(in->Shown->x, th.InputMarginX);
  EXPECT_DOUBLE_EQ(in->Shown->y, f() / 2);
  // The text is set at twice the font size and scaled by half, so it appears at the theme's
  // WidgetFontSize.
  EXPECT_DOUBLE_EQ(in->Shown->xScale, 0.5);
  EXPECT_EQ(in->Shown->style().size, 2 * th.WidgetFontSize);
  EXPECT_EQ(in->getText(), "Anna");
}

TEST_F(InputTest, RefusedWithoutATheme_AndWithATakenName) {
  EXPECT_FALSE(gui_->NewInput(makeProps({{"theme", "nothing"}, {"name", "X"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewInput(): Invalid theme specified."));
  ASSERT_TRUE(input());
  // The second call asks for the name 'INP' again while the first widget still holds it.
  EXPECT_FALSE(input());
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewInput(): Widget name 'INP' is already in use. Try a unique one."));
}

TEST_F(InputTest, ACaptionLosesTheCharactersThatAreNotAllowed_AndASecureOneShowsStars) {
  auto in = input({{"allowedChars", kNameChars}});
  in->set("caption", "Zoë!");
  EXPECT_EQ(in->getText(), "Zo");
  in->setText("a#b");
  EXPECT_EQ(in->getText(), "ab");
  // Masking changes only what is shown: three characters become three stars, while getText() still
  // returns the real text.
  in->set("isSecure", true);
  in->setText("Zoe");
  EXPECT_EQ(in->Shown->text(), "***");
  EXPECT_EQ(in->getText(), "Zoe");
}

// [SECTION] The native field

TEST_F(InputTest, ATapOpensTheNativeFieldOverTheBackdropWithItsHint) {
  auto in = input({{"fontSize", 20}});
  tap(*in);
  ASSERT_TRUE(open(*in));
  EXPECT_EQ(events_, std::vector<std::string>{"focus:Anna"});
  EXPECT_EQ(engine_->keyboardFocus(), in->NativeField.get());
  EXPECT_TRUE(backend_->textInputOn());
  EXPECT_EQ(in->NativeField->text(), "Anna");
  EXPECT_EQ(gui_->numModals, 1);
  ASSERT_TRUE(gui_->Fader);
  // The backdrop lies just below the field's layer, which is on top of everything.
  EXPECT_EQ(gui_->Stage->indexOf(in->InputLayer.get()), gui_->Stage->indexOf(gui_->Fader.get()) + 1);

  // The box: 0.8 of the screen wide, centred across, its centre (fh + 10) down, fh the font + 8.
  const double fh = 20 + 8, cy = fh + 10;
  // With the font at 20, fh is 28 and cy is 38. On the 720 wide screen the box is 576 wide and the
  // native field 556.
  EXPECT_DOUBLE_EQ(in->InputBox->x, 360);
  EXPECT_DOUBLE_EQ(in->InputBox->y, cy);
  EXPECT_DOUBLE_EQ(in->InputBox->width(), 0.8 * 720);
  EXPECT_DOUBLE_EQ(in->NativeField->fieldWidth(), 0.8 * 720 - 20);
  EXPECT_NEAR(in->NativeField->fieldHeight(), 8 * 12.8, 1e-9);
  ASSERT_TRUE(in->Hint);
  EXPECT_EQ(in->Hint->text(), "Tap beside the field to finish.");
  // The hint starts at the left edge of the box: 360 - 576 / 2 = 72.
  EXPECT_DOUBLE_EQ(in->Hint->x, 72);
  // Worked out: 38 + 102.4 + 12.8 = 153.2, which puts the hint below the native field.
  EXPECT_NEAR(in->Hint->y, cy + 8 * 12.8 + 12.8, 1e-9);
  EXPECT_DOUBLE_EQ(in->Hint->xScale, 0.5);
}

TEST_F(InputTest, TypingIsFilteredAsItComes_AndEnterCommits) {
  auto in = input({{"caption", ""}, {"allowedChars", kNameChars}, {"maxChars", 10}});
  tap(*in);
  ASSERT_TRUE(open(*in));
  // Five events give five onChange calls. The dropped "é" and "!" still report, with the text
  // unchanged, hence "change:M" and "change:Ma" twice each.
  for (const char* c : {"M", "é", "a", "!", "x"}) type(c);
  EXPECT_EQ(in->getText(), "Max");
  EXPECT_EQ(in->NativeField->text(), "Max") << "what the filter drops vanishes from the native field too";
  type("imilianus");  // one past the limit
  // Three characters plus nine make twelve, and the limit keeps the first ten.
  EXPECT_EQ(in->getText(), "Maximilian");
  EXPECT_EQ(in->NativeField->text(), "Maximilian");
  // Every edit reports the filtered text.
  const std::vector<std::string> changes = {"focus:",           "change:M",   "change:M",   "change:Ma",
                                            "change:Ma",        "change:Max", "change:Maximilian"};
  EXPECT_EQ(events_, changes);

  key("return");
  EXPECT_EQ(in->getText(), "Maximilian");
  // onBlur comes last and carries the committed text.
  EXPECT_EQ(events_.back(), "blur:Maximilian");
  EXPECT_FALSE(in->NativeField);
  EXPECT_FALSE(in->InputLayer);
  expectClosed();
}

TEST_F(InputTest, AnEmptyResultBringsBackTheOldTextWhenNotEmptyIsAsked) {
  for (const bool notEmpty : {true, false}) {
    SCOPED_TRACE(notEmpty ? "notEmpty" : "may be empty");
    // A fresh toolkit for each pass, since the name 'INP' would otherwise be taken. The recorded
    // events belong to the test and must be cleared separately.
    boot();
    events_.clear();
    auto in = input({{"notEmpty", notEmpty}});
    tap(*in);
    // One backspace for each letter of "Anna". The text may be empty during the entry even with
    // notEmpty; the old text returns only on closing.
    for (int i = 0; i < 4; ++i) key("backspace");
    EXPECT_EQ(in->getText(), "");
    key("back");  // Escape ends the entry
    const std::string result = notEmpty ? "Anna" : "";
    EXPECT_EQ(in->getText(), result);
    EXPECT_EQ(events_.back(), "blur:" + result);
    expectClosed();
  }
}

TEST_F(InputTest, ATouchBesideTheFieldEndsIt_ButOnTheBoxItStays) {
  auto in = input();
  tap(*in);
  ASSERT_TRUE(open(*in));
  // The box is placed by its centre, so this point lies 4 inside its right edge.
  tapAt(in->InputBox->x + in->InputBox->width() / 2 - 4, in->InputBox->y);  // on the box, beside the field
  EXPECT_TRUE(open(*in));
  // Typing still arrives after the tap on the box, so the field kept the keyboard focus.
  type("!");
  tapAt(360, 900);  // on the backdrop
  EXPECT_EQ(in->getText(), "Anna!");
  EXPECT_EQ(events_.back(), "blur:Anna!");
  expectClosed();
}

TEST_F(InputTest, TouchingAnotherWidgetOnlyEndsTheEntry) {
  auto in = input();
  int presses = 0;
  auto other = gui_->NewButton(makeProps({{"theme", "theme_1"},
                                          {"name", "BUT"},
                                          {"x", 100},
                                          {"y", 600},
                                          {"width", 300},
                                          {"onPress", Handler([&](const WidgetEvent&) { ++presses; })}}));
  ASSERT_TRUE(other);
  tap(*in);
  ASSERT_TRUE(open(*in));
  // The backdrop covers the button: the first touch ends the entry and goes no further.
  tap(*other);
  // A complete tap, press and release, went by without reaching the button.
  EXPECT_EQ(presses, 0);
  expectClosed();
  tap(*other);
  EXPECT_EQ(presses, 1);
}

TEST_F(InputTest, OpeningAnotherFieldClosesTheFirst) {
  auto first = input();
  auto second = input({{"name", "INP2"}, {"y", 500}, {"caption", "Ben"}});
  tap(*first);
  type("a");
  // Opened by a direct call, because a tap on the second field would land on the backdrop and
  // merely close the first.
  gui_->openInput(*second);
  EXPECT_TRUE(open(*second));
  EXPECT_EQ(first->getText(), "Annaa");
  EXPECT_FALSE(first->InputLayer);
  // The first field gives up its share of the backdrop as it closes, so the count is one and not
  // two.
  EXPECT_EQ(gui_->numModals, 1);
  EXPECT_EQ(engine_->keyboardFocus(), second->NativeField.get());
  type("x");
  EXPECT_EQ(second->getText(), "Benx");
  EXPECT_EQ(first->getText(), "Annaa");
}

TEST_F(InputTest, TheBackdropIsSharedWithAModalWindow) {
  auto win = gui_->NewWindow(makeProps({{"theme", "theme_1"}, {"name", "WIN"}, {"modal", true}, {"width", 500},
                                        {"height", 400}, {"x", "center"}, {"y", "center"}}));
  ASSERT_TRUE(win);
  auto in = input({{"parentGroup", "WIN"}, {"x", 20}, {"y", 20}});
  ASSERT_TRUE(in);
  gui_->openInput(*in);
  ASSERT_TRUE(open(*in));
  // The window and the input field each count as one user of the same backdrop.
  EXPECT_EQ(gui_->numModals, 2);
  // Holding the pointer keeps the old backdrop alive, so the later comparison can tell the same
  // object from a rebuilt one.
  const GroupPtr fader = gui_->Fader;
  gui_->closeInput();
  EXPECT_EQ(gui_->numModals, 1);
  EXPECT_EQ(gui_->Fader, fader) << "the window still needs it";
  // The last user goes, the count falls to zero and the backdrop is removed with it.
  win->destroy();
  EXPECT_EQ(gui_->numModals, 0);
  EXPECT_FALSE(gui_->Fader);
}

TEST_F(InputTest, RemovingTheWidgetWhileItsFieldIsOpenLeavesNothing) {
  auto in = input();
  tap(*in);
  ASSERT_TRUE(open(*in));
  // Counted while the field's layer and the backdrop are on the stage, so the number must fall
  // once they are gone.
  const size_t stageChildren = gui_->Stage->numChildren();
  in->destroy();
  frames(2);
  expectClosed();
  EXPECT_LT(gui_->Stage->numChildren(), stageChildren);
  type("lost");  // no field has the focus any more
  EXPECT_FALSE(gui_->GetHandle("INP"));
}

TEST_F(InputTest, AnOnBlurThatRemovesTheFieldIsSafe) {
  auto in = input();
  // Replaces the recorder from input(), so no blur is recorded here. The handler destroys the
  // widget in the middle of its own closing, so the closing code must cope with a widget that is
  // already removed; the test's own pointer keeps the object itself alive.
  in->Props->set("onBlur", Handler([this](const WidgetEvent& e) { e.Widget->destroy(); }));
  tap(*in);
  key("return");
  expectClosed();
  EXPECT_FALSE(gui_->GetHandle("INP"));
}

}  // namespace
}  // namespace kx::testing
