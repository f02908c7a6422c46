// Sizes and positions from numbers, percentages, keywords and "auto"; the parent a widget lands in;
// the layout of a container's content in lines; the shortening of one-line captions.
#include <string>
#include <vector>

#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

class LayoutTest : public ToolkitFixture {
 protected:
  std::shared_ptr<TestContainer> container(Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"}, {"name", "WIN"}, {"x", "center"}, {"width", "90%"},
                            {"height", "auto"}, {"margin", 15}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return make<TestContainer>(*gui_, p);
  }
  std::shared_ptr<TestBox> box(const std::string& name, Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"}, {"name", name}, {"parentGroup", "WIN"}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return make<TestBox>(*gui_, p);
  }
};

TEST_F(LayoutTest, SizesAndPositionsResolveInTheRootGroup) {
  struct Case {
    const char* name;
    Props props;
    double x, y, w, h;
  };
  const std::vector<Case> cases{
      // 90 % of 720 at scale 2: the shape is half of it, so it covers 90 %.
      {"percent at scale 2", {{"width", "90%"}, {"height", 100}, {"scale", 2}}, 0, 0, 324, 50},
      {"keywords", {{"x", "center"}, {"y", "bottom"}, {"width", 200}, {"height", 100}}, 260, 1180, 200, 100},
      {"right at scale 2", {{"x", "right"}, {"y", "top"}, {"width", 200}, {"height", 100}, {"scale", 2}},
       520, 0, 100, 50},
      {"percent positions", {{"x", "10%"}, {"y", "50%"}, {"width", 100}, {"height", 40}}, 72, 640, 100, 40},
      // Below the minimum and above the maximum of the kind.
      {"clamped", {{"width", 5}, {"height", 20000}}, 0, 0, 40, 9999},
      // "auto" starts at the minimum.
      {"auto", {}, 0, 0, 40, 40},
      {"fractions round down", {{"x", 10.7}, {"y", 3.2}, {"width", 99.9}, {"height", 50.5}}, 10, 3, 99, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropsPtr p = makeProps({{"theme", "theme_1"}});
    for (const auto& [k, v] : c.props.fields()) p->set(k, v);
    auto w = make<TestBox>(*gui_, p);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Shape.X(), c.x);
    EXPECT_EQ(w->Shape.Y(), c.y);
    EXPECT_EQ(w->Shape.W(), c.w);
    EXPECT_EQ(w->Shape.H(), c.h);
    EXPECT_EQ(w->x, c.x);
    EXPECT_EQ(w->y, c.y);
  }
}

TEST_F(LayoutTest, InvalidPositionIsReportedAndBecomesZero) {
  auto w = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "B"}, {"x", "middle"}, {"y", "up"}}));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: INVALID X-POS SPECIFIED FOR WIDGET 'B'"));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: INVALID Y-POS SPECIFIED FOR WIDGET 'B'"));
  EXPECT_EQ(w->Props->num("x", -1), 0);
  EXPECT_EQ(w->Shape.X(), 0);
}

TEST_F(LayoutTest, ParentsByNameGroupOrNothing) {
  auto win = container();
  auto inside = box("IN");
  ASSERT_TRUE(win && inside);
  EXPECT_EQ(inside->parent(), win->contentGroup());
  EXPECT_EQ(inside->Props->text("myWindow"), "WIN");
  EXPECT_TRUE(printed("--> Widgets: Inserted widget IN to parent 'WIN'."));

  // Not a window, and no such widget: said whatever the level; the widget stays in the stage.
  gui_->SetLogLevel(0);
  auto lost = box("LOST", {{"parentGroup", "NOWHERE"}});
  auto nested = make<TestContainer>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "W2"}, {"parentGroup", "WIN"}}));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Can't insert widget LOST into specified parent."));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Can't insert widget W2 into specified parent."));
  EXPECT_EQ(lost->parent(), engine_->stage().get());
  EXPECT_EQ(nested->parent(), engine_->stage().get());
  EXPECT_TRUE(gui_->GetHandle("LOST"));

  // A display group: measured by its bounds, the whole screen from its origin by default.
  auto group = newGroup(engine_->stage());
  group->x = 100;
  auto g = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"}, {"parentGroup", group}, {"x", "right"}, {"width", 100}}));
  EXPECT_EQ(g->parent(), group.get());
  EXPECT_EQ(g->Shape.X(), 620);
  group->layoutBounds = Bounds{10, 0, 310, 200};
  gui_->Set(g->widgetName(), "x", "center");
  EXPECT_EQ(g->Shape.X(), 10 + 150 - 50);
  // Checks again and again keep it where it is.
  for (int i = 0; i < 3; ++i) gui_->Set(inside->widgetName(), "caption", "x");
  EXPECT_EQ(inside->parent(), win->contentGroup());
}

TEST_F(LayoutTest, MarginsApplyToKeywordsAndPercentagesNotNumbers) {
  auto win = container({{"width", 400}});
  auto atZero = box("A", {{"x", 0}, {"y", 0}});
  auto atPercent = box("B", {{"x", "0%"}, {"y", "0%"}});
  auto atLeft = box("C", {{"x", "left"}, {"y", "top"}});
  EXPECT_EQ(atZero->Shape.X(), 0);
  EXPECT_EQ(atPercent->Shape.X(), 15);
  EXPECT_EQ(atLeft->Shape.X(), 15);
  EXPECT_EQ(atLeft->Shape.Y(), 15);
}

TEST_F(LayoutTest, LinesFillLeftToRightAndWrap) {
  struct Placed {
    const char* name;
    Props props;
    double x, y;
  };
  struct Case {
    const char* name;
    std::vector<Placed> widgets;
  };
  // A window 400 wide, margin 15: the right limit is 385.
  const std::vector<Case> cases{
      {"two on a line",
       {{"A", {{"width", 100}, {"rightMargin", 5}}, 15, 0}, {"B", {{"width", 100}, {"leftMargin", 7}}, 127, 0}}},
      {"a new line when asked", {{"A", {{"width", 100}}, 15, 0}, {"B", {{"width", 100}, {"newLayoutLine", true}}, 15, 40}}},
      {"wraps below its predecessor's bottom margin",
       {{"A", {{"width", 300}, {"bottomMargin", 10}}, 15, 0}, {"B", {{"width", 300}}, 15, 50}}},
      {"top margin and skipped widgets",
       {{"A", {{"width", 100}}, 15, 0},
        {"S", {{"width", 100}, {"includeInLayout", false}, {"x", 0}, {"y", 300}}, 0, 300},
        {"B", {{"width", 100}, {"topMargin", 10}}, 115, 10}}},
      // Two centred widgets narrow enough for one line share it, and so overlap.
      {"centred on one line",
       {{"A", {{"width", 100}, {"x", "center"}}, 150, 0}, {"B", {{"width", 100}, {"x", "center"}}, 150, 0}}},
      // A wide centred widget that does not fit beside its predecessor drops to the next line.
      {"centred wide", {{"A", {{"width", 200}}, 15, 0}, {"B", {{"width", 300}, {"x", "center"}}, 50, 40}}},
      // A corner above and left of an earlier widget's far corner moves past it.
      {"past a tall widget",
       {{"T", {{"width", 100}, {"height", 120}}, 15, 0},
        {"U", {{"width", 200}, {"newLayoutLine", false}}, 115, 0},
        {"V", {{"width", 60}, {"newLayoutLine", true}}, 115, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_->RemoveAllWidgets();
    auto win = container({{"width", 400}});
    for (const Placed& p : c.widgets) ASSERT_TRUE(box(p.name, p.props));
    win->layout(true);
    for (const Placed& p : c.widgets) {
      SCOPED_TRACE(p.name);
      const WidgetShape* s = gui_->GetShape(p.name);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->X(), p.x);
      EXPECT_EQ(s->Y(), p.y);
    }
  }
}

TEST_F(LayoutTest, AutoHeightFollowsTheLastPlacedChild) {
  // Six buttons stacked full width, as the main menu has them: content offset 40, margin 15.
  auto win = container({{"y", "center"}});
  for (int i = 0; i < 6; ++i)
    box("BUT_" + std::to_string(i), {{"x", "center"}, {"width", "95%"}, {"height", 40}});
  win->layout(true);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gui_->GetShape("BUT_" + std::to_string(i))->Y(), 40 * i);
  const double innerW = win->Shape.W() - 30;
  EXPECT_EQ(gui_->GetShape("BUT_0")->W(), std::floor(innerW * 0.95));
  EXPECT_EQ(gui_->GetShape("BUT_0")->X(), std::floor(15 + innerW / 2 - std::floor(innerW * 0.95) / 2));
  EXPECT_EQ(win->Shape.H(), 40 + 200 + 40 + 15);
  // Centred again with its new height.
  EXPECT_EQ(win->Shape.Y(), std::floor(640 - 295.0 / 2));

  // Without the reposition flag the window keeps its place; with one child ending at 200.
  gui_->RemoveAllWidgets();
  auto two = container({{"y", "center"}});
  box("ONLY", {{"y", 160}, {"height", 40}});
  const double y = two->Shape.Y();
  two->layout(false);
  EXPECT_EQ(two->Shape.H(), 255);
  EXPECT_EQ(two->Shape.Y(), y);
  // An empty window is as high as its minimum (three frames).
  gui_->RemoveAllWidgets();
  auto empty = container();
  empty->layout(true);
  EXPECT_EQ(empty->Shape.H(), 120 + 15);
}

TEST_F(LayoutTest, LayoutOfARemovedWidgetIsReported) {
  auto win = container();
  WidgetPtr handle = win;
  win->destroy();
  lines_.clear();
  handle->layout(true);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: ArrangeWidgets(): Invalid widget handle."));
}

TEST_F(LayoutTest, CaptionsAreShortenedToFit) {
  TextStyle style;
  style.font = Fonts::kYanoneBold;
  style.size = 40;
  auto text = newText(engine_->stage(), "", 0, 0, style);
  auto widthOf = [&](const std::string& s) {
    text->setText(s);
    return text->width();
  };
  const std::string longText = "A caption much too long for its button";
  const double fits = widthOf("Short");
  struct Case {
    const char* name;
    std::string text;
    double maxWidth;
    bool shortened;
  };
  const std::vector<Case> cases{
      {"fits", "Short", fits / 2 + 1, false},
      {"empty", "", 1, false},
      {"too long", longText, 60, true},
      // Wider than twice the limit, but by less than 4: it stays whole.
      {"within the slack", "Short", (fits - 2) / 2, false},
      {"umlauts are never split", "\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C", 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text->setText(c.text);
    gui_->_WrapGadgetText(*text, c.maxWidth);
    const std::string out = text->text();
    if (!c.shortened) {
      EXPECT_EQ(out, c.text);
      continue;
    }
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.substr(out.size() - 3), "...");
    EXPECT_LT(out.size(), c.text.size() + 3);
    // Every character whole: the part before the dots is a prefix cut at a character boundary.
    const std::string kept = out.substr(0, out.size() - 3);
    EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
    EXPECT_TRUE(kept.size() == c.text.size() || (static_cast<unsigned char>(c.text[kept.size()]) & 0xC0) != 0x80);
  }
}

}  // namespace
}  // namespace kx::testing
