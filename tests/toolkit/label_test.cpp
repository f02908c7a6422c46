// The label: its height, caption shortening, the width that follows the caption, where caption
// and icon sit for each alignment, and that it takes no touches.
#include "toolkit/label.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

class LabelTest : public ToolkitFixture {
 protected:
  // The extra fields are set after the defaults, so a test can replace the theme or the name.
  // Otherwise each label made here is called LBL_TEST, and one must be destroyed before the next
  // can be made. A refused label comes through the cast as null.
  std::shared_ptr<Label> label(Props extra) {
    auto p = makeProps({{"theme", "theme_1"}, {"name", "LBL_TEST"}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::static_pointer_cast<Label>(gui_->NewLabel(p));
  }
  double f() const { return gui_->theme("theme_1")->widgetFrameSize; }
  double margin() const { return gui_->theme("theme_1")->MarginX; }
};

TEST_F(LabelTest, IsOneFrameHighAndTakesNoTouches) {
  // The height of 300 is there to be overruled: a label is as high as the theme's frame size,
  // whatever its record asks for.
  auto l = label({{"caption", "Music"}, {"height", 300}});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->typ, TYPE_LABEL);
  EXPECT_EQ(l->Shape.H(), f());
  EXPECT_FALSE(l->touchListener());
  EXPECT_TRUE(printed("--> Widgets.NewLabel(): Created new label 'LBL_TEST'."));
  // The first label still holds the name, so this second one is refused and comes back null.
  EXPECT_FALSE(label({}));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewLabel(): Widget name 'LBL_TEST' is already in use. Try a unique one."));
}

TEST_F(LabelTest, CutsALongCaptionAndRefitsOnSetText) {
  auto fixed = label({{"caption", std::string(80, 'W')}, {"width", 200}});
  ASSERT_TRUE(fixed);
  const std::string shown = fixed->Caption->text();
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // The caption's own width is halved to get its width on screen, here and in the tests below. For
  // a label 200 wide the shown text may take up to 196.
  EXPECT_LE(fixed->Caption->width() * 0.5, 200 - 8 + 4);
  fixed->setText("Short");
  EXPECT_EQ(fixed->Caption->text(), "Short");
  EXPECT_EQ(fixed->Shape.W(), 200);
  EXPECT_EQ(fixed->getText(), "Short");

  // Gives the name back for the next label, which has no width of its own and so follows its
  // caption.
  fixed->destroy();
  auto fitting = label({{"caption", "Effects: 10%"}});
  ASSERT_TRUE(fitting);
  const double narrow = fitting->Shape.W();
  EXPECT_EQ(narrow, std::round(fitting->Caption->width() * 0.5) + f() + 4);
  fitting->setText("Effects volume: 100%");
  EXPECT_GT(fitting->Shape.W(), narrow);
  // The record keeps the keyword, not the number worked out from the caption.
  EXPECT_EQ((*fitting->Props)["width"].toText(), "auto");
}

TEST_F(LabelTest, PlacesCaptionAndIcon) {
  const double s = gui_->theme("theme_1")->ButtonIconSize / 2, w = 300;
  struct Case {
    const char* name;
    const char* textAlign;
    const char* iconAlign;
    const char* caption;
    int icon;
    // Expected icon centre, and the caption's left edge given its shown width cw.
    std::function<double()> iconX;
    // A function, because cw is known only once the label has been made. A null function means
    // that this position is not checked for the case.
    std::function<double(double cw)> captionX;
  };
  const double m = margin();
  const std::vector<Case> cases{
      {"left, no icon", "left", "", "Music", 0, nullptr, [&](double) { return m; }},
      {"center, no icon", "center", "", "Music", 0, nullptr, [&](double cw) { return (w - cw) / 2; }},
      {"right, no icon", "right", "", "Music", 0, nullptr, [&](double cw) { return w - cw - m; }},
      {"left with icon", "left", "", "Music", 1, [&] { return m + s; }, [&](double) { return m + 2 * s + 4; }},
      {"right with icon", "right", "", "Music", 1, [&] { return w - s - m; },
       [&](double cw) { return w - cw - m - 2 * s - 8; }},
      {"right, icon pinned left", "right", "left", "Music", 1, [&] { return m + s; },
       [&](double cw) { return w - cw - m; }},
      {"left, icon pinned right", "left", "right", "Music", 1, [&] { return w - s - m; },
       [&](double) { return m; }},
      {"icon alone on the right", "right", "", "", 1, [&] { return w - s - m; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = label({{"caption", c.caption}, {"width", w}, {"textAlign", c.textAlign}, {"icon", c.icon},
                    {"align", "center"}, {"iconAlign", c.iconAlign}});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Icon->isVisible, c.icon > 0);
    if (c.iconX) EXPECT_DOUBLE_EQ(l->Icon->x, c.iconX());
    if (c.captionX) EXPECT_DOUBLE_EQ(l->Caption->x, c.captionX(l->Caption->width() * 0.5));
    EXPECT_DOUBLE_EQ(l->Caption->y, f() / 2);
    // The next case uses the same name, so its label could not be made while this one exists.
    l->destroy();
  }
}

}  // namespace
}  // namespace kx::testing
