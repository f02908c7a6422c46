// The border: standing by itself, and fitted around the members of its group after every layout
// of its window, when members move, hide, scale or share their group with another border.
#include "toolkit/border.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

const Value::List kPanel{"normal", 6, 1, 0.12, 0.12, 0, 0.4, 0.72, 0.72, 0.72, 0.6};

class BorderTest : public ToolkitFixture {
 protected:
  std::shared_ptr<Window> window(Props extra = {}) {
    PropsPtr p = makeProps({{"name", "WIN"},
                            {"theme", "theme_1"},
                            {"x", "center"},
                            {"y", 100},
                            {"width", 500},
                            {"height", "auto"},
                            {"margin", 10}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::dynamic_pointer_cast<Window>(gui_->NewWindow(p));
  }
  std::shared_ptr<Border> border(const std::string& name, Props extra = {}) {
    PropsPtr p =
        makeProps({{"name", name}, {"theme", "theme_1"}, {"parentGroup", "WIN"}, {"border", kPanel}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::dynamic_pointer_cast<Border>(gui_->NewBorder(p));
  }
  std::shared_ptr<TestBox> member(const std::string& name, Props extra = {}) {
    PropsPtr p = makeProps(
        {{"name", name}, {"theme", "theme_1"}, {"parentGroup", "WIN"}, {"width", 100}, {"height", 40}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return make<TestBox>(*gui_, p);
  }
  // The border's drawing: the rounded rectangle in its first child group, or nullptr.
  static std::shared_ptr<kx::Shape> drawn(const Widget& b) {
    auto group = std::dynamic_pointer_cast<Group>(b.childAt(0));
    return group && group->numChildren() > 0 ? std::dynamic_pointer_cast<kx::Shape>(group->childAt(0))
                                             : nullptr;
  }
  // Expects the border at (x, y), w × h in its parent, drawn at that size.
  static void expectFits(const Border& b, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(b.Shape.X(), x);
    EXPECT_DOUBLE_EQ(b.Shape.Y(), y);
    EXPECT_DOUBLE_EQ(b.Shape.W() * b.xScale, w);
    EXPECT_DOUBLE_EQ(b.Shape.H() * b.yScale, h);
    EXPECT_DOUBLE_EQ(b.x, x);
    EXPECT_DOUBLE_EQ(b.y, y);
    auto shape = drawn(b);
    ASSERT_TRUE(shape);
    EXPECT_DOUBLE_EQ(shape->width(), b.Shape.W());
    EXPECT_DOUBLE_EQ(shape->height(), b.Shape.H());
  }
};

TEST_F(BorderTest, NewBorderCreatesAPassiveWidgetOutsideTheLayout) {
  ASSERT_TRUE(window());
  auto b = border("BRD", {{"includeInLayout", true}});
  ASSERT_TRUE(b);
  EXPECT_TRUE(printed("--> Widgets.NewBorder(): Created new widget 'BRD'."));
  EXPECT_EQ(b->typ, TYPE_BORDER);
  const double f = gui_->theme("theme_1")->widgetFrameSize;
  EXPECT_EQ(b->Props->num("minW"), f);
  EXPECT_EQ(b->Props->num("minH"), f);
  EXPECT_EQ(b->Props->num("maxW"), 9999);
  EXPECT_FALSE(b->touchListener());
  EXPECT_FALSE(b->Props->flag("includeInLayout"));
  // Set cannot bring it into the layout either.
  b->set("includeInLayout", true);
  EXPECT_FALSE(b->Props->flag("includeInLayout"));

  lines_.clear();
  const int count = gui_->widgetCount;
  EXPECT_FALSE(border("BRD"));
  EXPECT_TRUE(
      printed("!!! WIDGET ERROR: NewBorder(): Widget name 'BRD' is already in use. Try a unique one."));
  EXPECT_FALSE(border("OTHER", {{"theme", "no_such_theme"}}));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewBorder(): Invalid theme specified."));
  EXPECT_EQ(gui_->widgetCount, count);
  EXPECT_FALSE(gui_->GetHandle("OTHER"));
}

TEST_F(BorderTest, AStandaloneBorderStandsWhereItsPropertiesSay) {
  auto b = border(
      "BRD",
      {{"parentGroup", Value()}, {"x", 30}, {"y", 50}, {"width", 200}, {"height", 120}, {"alpha", 0.5}});
  ASSERT_TRUE(b);
  expectFits(*b, 30, 50, 200, 120);
  EXPECT_DOUBLE_EQ(b->alpha, 0.5);
  auto shape = drawn(*b);
  EXPECT_EQ(shape->cornerRadius(), 6);
  EXPECT_FLOAT_EQ(std::get<SolidFill>(shape->fill()).color.a, 0.4f);

  b->set("width", 300);
  expectFits(*b, 30, 50, 300, 120);
}

TEST_F(BorderTest, AGroupedBorderFitsItsMembersAfterTheWindowsLayout) {
  auto win = window();
  // Made before its members, so it lies beneath them.
  auto b = border("BRD", {{"group", "news"}});
  // No member yet: nothing is drawn.
  EXPECT_FALSE(drawn(*b));
  auto title = member("TITLE", {{"width", 480}, {"newLayoutLine", true}});
  auto one = member("ONE", {{"group", "news"}, {"newLayoutLine", true}, {"topMargin", 5}});
  auto two = member("TWO", {{"group", "news"}, {"width", 150}, {"height", 60}, {"leftMargin", 20}});
  auto other = member("OTHER", {{"group", "scores"}, {"newLayoutLine", true}});
  win->layout(true);

  // ONE at (10, 45) 100 × 40; TWO at (130, 45) 150 × 60: no margin around them.
  EXPECT_EQ(one->Shape.Y(), 45);
  EXPECT_EQ(two->Shape.X(), 130);
  expectFits(*b, 10, 45, 270, 60);
  EXPECT_LT(b->getDepth(), one->getDepth());
  // The border takes no place: TITLE starts the content as if it were not there.
  EXPECT_EQ(title->Shape.Y(), 0);
  EXPECT_EQ(title->Shape.X(), 10);
  EXPECT_EQ(b->Props->num("x"), 0);
  EXPECT_EQ(b->Props->num("y"), 0);
  (void)other;
}

TEST_F(BorderTest, AGroupedBorderFollowsItsMembers) {
  auto win = window();
  auto b = border("BRD", {{"group", "g"}});
  auto one = member("ONE", {{"group", "g"}});
  auto two = member("TWO", {{"group", "g"}});
  auto three = member("THREE", {{"group", "g"}, {"newLayoutLine", true}});
  win->layout(true);
  expectFits(*b, 10, 0, 200, 80);

  // Moved by setPos: the window is laid out again (THREE starts its line below TWO now) and the
  // border follows.
  two->setPos(300, 100);
  EXPECT_EQ(three->Shape.Y(), 140);
  expectFits(*b, 10, 0, 390, 180);

  // Hidden, then laid out again: the border shrinks to what is still visible.
  three->show(false);
  win->layout(false);
  expectFits(*b, 10, 0, 390, 140);
  two->show(false);
  win->layout(false);
  expectFits(*b, 10, 0, 100, 40);

  // A member at scale 2 counts with twice its own width and height (its size in the window's
  // units stays 100 × 40).
  two->show(true);
  two->set("scale", 2);
  ASSERT_EQ(two->Shape.W(), 50);
  win->layout(false);
  expectFits(*b, 10, 0, 390, 140);

  // No member left visible: nothing drawn, until a layout finds one again.
  two->show(false);
  one->show(false);
  win->layout(false);
  EXPECT_FALSE(drawn(*b));
  one->show(true);
  win->layout(false);
  expectFits(*b, 10, 0, 100, 40);
}

TEST_F(BorderTest, AnAutoGroupSurroundsEveryVisibleSibling) {
  auto win = window();
  auto b = border("BRD", {{"group", "auto"}});
  auto one = member("ONE", {{"group", "a"}});
  auto two = member("TWO");
  auto three = member("THREE", {{"group", "c"}, {"newLayoutLine", true}, {"width", 300}});
  // Outside the window: no sibling of the border.
  auto outside = make<TestBox>(
      *gui_,
      makeProps(
          {{"theme", "theme_1"}, {"name", "OUTSIDE"}, {"x", 0}, {"y", 0}, {"width", 700}, {"height", 40}}));
  win->layout(true);
  expectFits(*b, 10, 0, 300, 80);
  three->show(false);
  win->layout(false);
  expectFits(*b, 10, 0, 200, 40);
  (void)one;
  (void)two;
  (void)outside;
}

TEST_F(BorderTest, TwoBordersOfOneGroupFollowItsMembersNotEachOther) {
  auto win = window();
  auto shadow = border("SHADOW", {{"group", "g"}, {"border", Value::List{"shadow", 4, 4, 0.3}}});
  auto line = border("LINE", {{"group", "g"}});
  auto all = border("ALL", {{"group", "auto"}});
  auto one = member("ONE", {{"group", "g"}, {"x", 100}, {"y", 100}});
  auto two = member("TWO", {{"group", "g"}, {"x", 100}, {"y", 200}});
  win->layout(true);
  for (const auto& b : {shadow, line, all}) {
    SCOPED_TRACE(b->widgetName());
    expectFits(*b, 100, 100, 100, 140);
  }
  two->show(false);
  win->layout(false);
  for (const auto& b : {shadow, line, all}) {
    SCOPED_TRACE(b->widgetName());
    expectFits(*b, 100, 100, 100, 40);
  }
  (void)one;
}

TEST_F(BorderTest, AScaledBorderStillCoversExactlyItsMembers) {
  auto win = window();
  auto b = border("BRD", {{"group", "g"}, {"scale", 2}});
  member("ONE", {{"group", "g"}, {"width", 120}, {"height", 60}});
  win->layout(true);
  EXPECT_DOUBLE_EQ(b->xScale, 2);
  expectFits(*b, 10, 0, 120, 60);
}

TEST_F(BorderTest, AGroupedBorderInADisplayGroupFitsWhenUpdated) {
  auto group = newGroup(gui_->Stage);
  auto b = border("BRD", {{"parentGroup", Value(DisplayObjectPtr(group))}, {"group", "g"}});
  auto one = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"},
                                             {"name", "ONE"},
                                             {"group", "g"},
                                             {"parentGroup", Value(DisplayObjectPtr(group))},
                                             {"x", 20},
                                             {"y", 30},
                                             {"width", 100},
                                             {"height", 50}}));
  EXPECT_FALSE(drawn(*b));
  b->update();
  expectFits(*b, 20, 30, 100, 50);
  one->setPos(40, 30);
  b->set("alpha", 0.5);
  expectFits(*b, 40, 30, 100, 50);
}

}  // namespace
}  // namespace kx::testing
