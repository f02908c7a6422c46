// The registry and the constructor contract, the property check, log levels and messages, sounds,
// and the UTF-8 functions.
#include <string>
#include <vector>

#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/utf8.h"

namespace kx::testing {
namespace {

using RegistryTest = ToolkitFixture;

TEST_F(RegistryTest, DefaultNamesFollowTheCountAndNamesAreUnique) {
  auto first = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}}));
  auto named = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "BUT_OK"}}));
  // An empty name counts as none. The number in a default name is the count of widgets made so
  // far, named ones included, which is why this one is Widget3 and no Widget2 exists.
  auto third = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}, {"name", ""}}));
  ASSERT_TRUE(first && named && third);
  EXPECT_EQ(first->widgetName(), "Widget1");
  EXPECT_EQ(third->widgetName(), "Widget3");
  EXPECT_EQ(gui_->GetHandle("BUT_OK"), named);

  // A second widget of a name in use, and a theme not loaded: nothing is made, nothing counted.
  lines_.clear();
  EXPECT_FALSE(make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "BUT_OK"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewButton(): Widget name 'BUT_OK' is already in use. Try a unique one."));
  EXPECT_FALSE(make<TestBox>(*gui_, makeProps({{"theme", "theme_9"}})));
  EXPECT_FALSE(make<TestBox>(*gui_, makeProps({})));  // no default theme is set
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewButton(): Invalid theme specified."));
  // The three refused widgets left no trace in the count, the registry or the stage, so the next
  // default name would be Widget4.
  EXPECT_EQ(gui_->widgetCount, 3);
  EXPECT_EQ(gui_->Widgets.size(), 3u);
  EXPECT_EQ(engine_->stage()->numChildren(), 3u);
}

TEST_F(RegistryTest, CheckCompletesTheCallersOwnRecord) {
  PropsPtr props = makeProps({{"theme", "theme_1"},
                              {"caption", true},
                              {"textAlign", ""},
                              {"myNum", 7},
                              {"minWidth", 10},
                              {"scale", 2}});
  // The 80 and 40 are the kind's minimum size. The record's minWidth of 10 is below 80, so it is
  // replaced by 80 times the scale of 2, which is 160.
  auto box = make<TestBox>(*gui_, props, 80, 40);
  ASSERT_TRUE(box);
  // The very record, completed in place; the caller's own keys stay.
  EXPECT_EQ(box->Props, props);
  EXPECT_EQ(props->text("caption"), "true");
  EXPECT_EQ(props->text("textAlign"), "left");
  EXPECT_EQ(props->num("myNum"), 7);
  EXPECT_EQ(props->num("fontSize"), gui_->theme("theme_1")->WidgetFontSize);
  EXPECT_EQ(props->num("iconSize"), 24);
  // Below the kind's minimum: the minimum times the scale.
  EXPECT_EQ(props->num("minWidth"), 160);
  EXPECT_EQ(props->num("maxWidth"), 9999);

  // Captions use | as their line mark. The check turns a newline into it, and marks already
  // present stay.
  gui_->Set(box->widgetName(), "caption", "two|lines\nthree");
  EXPECT_EQ(props->text("caption"), "two|lines|three");
  // A theme that is not loaded: the check says so and changes nothing else.
  lines_.clear();
  gui_->Set(box->widgetName(), "theme", "theme_2");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: _CheckProps(): Unknown theme 'theme_2' for widget 'Widget1'."));
}

TEST_F(RegistryTest, LogLevelsChooseWhatIsShown) {
  struct Case {
    int level;
    bool errors, progress;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    SCOPED_TRACE(c.level);
    lines_.clear();
    gui_->SetLogLevel(c.level);
    // The banner appears at each level, even at 0 where the two messages below are both held back.
    // The lines are cleared afterwards so that only those messages are judged.
    EXPECT_TRUE(printed("*** ZARVEL INITIALIZED ***"));
    EXPECT_TRUE(printed("USE SetLoglevel(1) TO SHOW ZARVEL ERRORS ONLY (DEFAULT)."));
    lines_.clear();
    gui_->error("!!! WIDGET ERROR: x");
    gui_->print("--> Widgets: y");
    EXPECT_EQ(printed("!!! WIDGET ERROR: x"), c.errors);
    EXPECT_EQ(printed("--> Widgets: y"), c.progress);
  }
}

TEST_F(RegistryTest, SetSoundsLeavesNewWidgetsWithoutATapSound) {
  // Made before the call, this widget has a tap sound in its record; the one made after it lacks
  // the key altogether.
  auto before = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}}));
  gui_->SetSounds("PRESS", {}, {}, {});
  auto after = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}}));
  EXPECT_EQ(before->Props->text("tapSound"), "PRESS");
  EXPECT_FALSE(after->Props->has("tapSound"));
}

TEST(Utf8Test, CharactersMarkersAndCase) {
  EXPECT_EQ(utf8len(""), 0u);
  // The literal is in two parts because a hex escape takes in as many hex digits as follow:
  // without the break, the 1 would become part of \x84.
  EXPECT_EQ(utf8len("\xC3\x84" "1"), 2u);
  std::vector<std::string> seen;
  utf8map("a\xC3\xA4\xE2\x82\xAC", [&](size_t i, std::string_view c, size_t pos) {
    seen.push_back(std::to_string(i) + ":" + std::string(c) + "@" + std::to_string(pos));
  });
  // Both numbers count from 1: the first is the character, the one after @ its first byte. The
  // three characters take 1, 2 and 3 bytes, so they start at bytes 1, 2 and 4.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:a@1", "2:\xC3\xA4@2", "3:\xE2\x82\xAC@4"}));
  EXPECT_EQ(utf8at("a\xC3\xA4z", 3)->first, "z");
  // The z is the third character but the fourth byte, since ä takes up bytes 2 and 3. An index
  // past the last character gives an empty result.
  EXPECT_EQ(utf8at("a\xC3\xA4z", 3)->second, 4u);
  EXPECT_FALSE(utf8at("ab", 3));
  // Both markers are part of the result. Without an end marker it runs to the end of the text, and
  // when the start marker is not found it is empty.
  EXPECT_EQ(utf8sub("key=value;rest", "=", ";"), "=value;");
  EXPECT_EQ(utf8sub("key=value", "="), "=value");
  EXPECT_EQ(utf8sub("key=value", "#", ";"), "");
  EXPECT_EQ(utf8lower("A"), "a");
  EXPECT_EQ(utf8lower("\xC3\x84"), "\xC3\xA4");     // Ä → ä
  // The multiplication sign lies among the capitals of its block and is moved by 0x20 like them,
  // from 97 to B7, although it is no letter. Ÿ does not follow that step: its lead byte changes
  // too.
  EXPECT_EQ(utf8lower("\xC3\x97"), "\xC3\xB7");     // × → ÷
  EXPECT_EQ(utf8lower("\xC5\xB8"), "\xC3\xBF");     // Ÿ → ÿ
  EXPECT_EQ(utf8lower("\xC3\xA4"), "\xC3\xA4");
  EXPECT_EQ(utf8lower("1"), "1");
}

}  // namespace
}  // namespace kx::testing
