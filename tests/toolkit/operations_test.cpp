// The operations by name and the widget methods that forward to them: Set, Get, Show with its
// fades, Enable, the lookups, depth, removal, and borders.
#include <string>
#include <vector>

#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

class OperationsTest : public ToolkitFixture {
 protected:
  // The caller may drop the returned pointer: the gui still finds the widget by its name, as the
  // depth test does with B and C.
  std::shared_ptr<TestBox> box(const std::string& name, Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"}, {"name", name}, {"width", 100}, {"height", 40}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return make<TestBox>(*gui_, p);
  }
  // Frames until `ms` of the clock have passed.
  void waitMs(double ms) {
    // The loop stops at the first frame at or past the deadline, so a wait can run slightly long.
    // The fade checks therefore use wide ranges and not exact values.
    const double until = engine_->now() + ms;
    while (engine_->now() < until) engine_->frame();
  }
};

TEST_F(OperationsTest, SetRedrawsAndAWindowPassesATrueOnToItsWidgets) {
  auto b = box("B");
  // Making the widget may already have drawn it, so the count is compared with its value before
  // the call: one set, one more redraw.
  const int before = b->updates;
  b->set("caption", "Hello");
  EXPECT_EQ(b->Props->text("caption"), "Hello");
  EXPECT_EQ(b->updates, before + 1);
  EXPECT_TRUE(printed("--> Widgets.Set(): Updated properties of widget 'B'."));

  auto win = make<TestContainer>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "WIN"}, {"width", 400}}));
  auto in1 = box("IN1", {{"parentGroup", "WIN"}});
  auto in2 = box("IN2", {{"parentGroup", "WIN"}});
  // The last argument hands the whole record on to the window's widgets, including keys such as
  // myFlag that mean something only to the caller.
  gui_->Set("WIN", Props{{"alpha", 0.5}, {"myFlag", 3}}, true);
  for (const auto& w : {in1, in2}) {
    EXPECT_EQ(w->Props->num("alpha"), 0.5);
    EXPECT_EQ(w->Props->num("myFlag"), 3);
  }
  // The property form passes on the value true.
  gui_->Set("WIN", "customFlag", true);
  EXPECT_TRUE(in2->Props->flag("customFlag"));
  gui_->Set("WIN", "otherFlag", false);
  // Checks that the key is absent, since reading it as a flag could not tell a missing key from a
  // false one handed on.
  EXPECT_FALSE(in2->Props->has("otherFlag"));

  lines_.clear();
  gui_->Set("NOPE", "caption", "x");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Set(): Widget 'NOPE' does not exist!"));
}

TEST_F(OperationsTest, GetCopiesAndGetShapeIsLive) {
  auto b = box("B", {{"myValue", 4}});
  auto copy = gui_->Get("B");
  ASSERT_TRUE(copy);
  // Writing 5 into the copy must leave the widget's own 4 alone. Changes reach a widget through
  // Set, not through what Get returned.
  copy->set("myValue", 5);
  EXPECT_EQ(b->Props->num("myValue"), 4);
  EXPECT_EQ(gui_->Get("B", "myValue").asNumber(), 4);
  auto some = gui_->Get("B", std::vector<std::string>{"myValue", "width"});
  EXPECT_EQ(some->fields().size(), 2u);

  // The pointer leads to the widget's own Shape member, so the new width of 200 shows through it
  // without asking again. It must not be used after the widget is gone.
  WidgetShape* shape = gui_->GetShape("B");
  ASSERT_EQ(shape, &b->Shape);
  b->set("width", 200);
  EXPECT_EQ(shape->W(), 200);

  // GetHandle is the quiet way to ask whether a widget exists: an unknown name gives null and
  // prints nothing. The three lookups after it also return nothing, but each prints an error.
  lines_.clear();
  EXPECT_FALSE(gui_->GetHandle("NOPE"));
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(gui_->Get("NOPE"));
  EXPECT_FALSE(gui_->GetShape("NOPE"));
  EXPECT_FALSE(gui_->GetDepth("NOPE"));
  for (const char* line : {"!!! WIDGET ERROR: get(): Widget 'NOPE' does not exist!",
                           "!!! WIDGET ERROR: GetShape(): Widget 'NOPE' does not exist!",
                           "!!! WIDGET ERROR: GetDepth(): Widget 'NOPE' does not exist!"})
    EXPECT_TRUE(printed(line)) << line;
}

TEST_F(OperationsTest, ShowFadesAndEndsRestingAtItsAlpha) {
  auto b = box("B", {{"alpha", 0.8}});
  // Already visible: nothing happens, even with a fade.
  b->show(true, true);
  EXPECT_FALSE(b->isFading);

  b->show(false);
  EXPECT_FALSE(b->isVisible);
  b->show(true, true);
  EXPECT_TRUE(b->isVisible);
  EXPECT_TRUE(b->isFading);
  EXPECT_DOUBLE_EQ(b->alpha, 0);
  waitMs(150);
  // About halfway through the default fade from 0 to 0.8, so near 0.4. After the next wait some
  // 320 ms have passed and the fade must be over.
  EXPECT_GT(b->alpha, 0.2);
  EXPECT_LT(b->alpha, 0.6);
  waitMs(170);
  EXPECT_FALSE(b->isFading);
  EXPECT_DOUBLE_EQ(b->alpha, 0.8);

  // Hiding with a fade: visible until it ends, then hidden with its alpha back for the next show.
  b->show(false, 200);
  // A number in place of true is the length of the fade in milliseconds. At 100 of 200 the box is
  // still visible, and at about 230 it is hidden.
  waitMs(100);
  EXPECT_TRUE(b->isVisible);
  // Asked to show during its fade-out: ignored, it ends hidden.
  b->show(true);
  waitMs(130);
  EXPECT_FALSE(b->isVisible);
  EXPECT_DOUBLE_EQ(b->alpha, 0.8);

  // Removed in the middle of a fade: the fade ends quietly.
  b->show(true, 300);
  waitMs(100);
  b->destroy();
  // Runs the clock well past the point where the 300 ms fade would have ended, so that a step
  // still acting on the removed widget would show up here.
  waitMs(300);
  EXPECT_FALSE(b->valid());
}

TEST_F(OperationsTest, EnableSetsTheFlagAndTheOpacity) {
  // An opacity of 0.5 makes a change in either direction visible, both dimming and a reset to 1.
  auto b = box("B", {{"alpha", 0.5}});
  b->enable(false);
  EXPECT_FALSE(b->Props->flag("enabled"));
  // The shipped theme keeps disabled widgets as they look.
  EXPECT_DOUBLE_EQ(b->alpha, 0.5);
  lines_.clear();
  gui_->Enable("NOPE", true);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: Enable(): Widget 'NOPE' does not exist!"));
}

TEST_F(OperationsTest, DepthAndToFront) {
  auto win = make<TestContainer>(*gui_, makeProps({{"theme", "theme_1"}, {"name", "WIN"}, {"width", 400}}));
  auto a = box("A", {{"parentGroup", "WIN"}});
  box("B", {{"parentGroup", "WIN"}});
  box("C", {{"parentGroup", "WIN"}});
  EXPECT_EQ(*gui_->GetDepth("A"), 1);
  // Depths count from 1 within the parent. Moving A above B and C gives it 3, and that number is
  // stored as zindex, which later checks read.
  EXPECT_EQ(a->toFront(), 3);
  EXPECT_EQ(a->Props->num("zindex"), 3);
  // A later check puts it back at that depth, below anything added since.
  box("D", {{"parentGroup", "WIN"}});
  a->set("caption", "again");
  EXPECT_EQ(*gui_->GetDepth("A"), 3);
  EXPECT_EQ(*gui_->GetDepth("D"), 4);
}

TEST_F(OperationsTest, RemovalEmptiesTheRecordAndIsSafeFromItsOwnHandler) {
  PropsPtr mine = makeProps({{"theme", "theme_1"}, {"name", "B"}, {"customData", "keep?"}});
  int calls = 0;
  // The handler is stored in the very record that destroy() empties, so the widget has to survive
  // the removal of its own handler while that handler is still running.
  mine->set("onClose", Handler([&](const WidgetEvent& e) {
    ++calls;
    // Destroying itself from inside its own handler.
    e.Widget->destroy();
    EXPECT_FALSE(e.Widget->valid());
  }));
  auto b = make<TestBox>(*gui_, mine);
  b->close();
  EXPECT_EQ(calls, 1);
  // The record passed in is the widget's own and not a copy, so removal also clears the caller's
  // customData.
  EXPECT_TRUE(mine->empty());
  EXPECT_TRUE(b->removed());
  EXPECT_FALSE(gui_->GetHandle("B"));
  EXPECT_TRUE(printed("--> Widgets: Removed widget 'B'."));
  // Every method of the removed widget does nothing.
  b->set("caption", "x");
  b->show(false);
  b->destroy();
  lines_.clear();
  // Unlike the methods of a removed widget, which stay silent, removal by a name no longer known
  // is reported.
  gui_->_RemoveWidget("B");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: RemoveWidget(): No widget named 'B' found!"));

  for (int i = 0; i < 5; ++i) box("W" + std::to_string(i));
  gui_->RemoveAllWidgets();
  EXPECT_TRUE(gui_->Widgets.empty());
  EXPECT_TRUE(gui_->theme("theme_1"));
  EXPECT_EQ(engine_->stage()->numChildren(), 0u);
  // Without the argument the themes stay loaded for further widgets; with true they go as well.
  gui_->RemoveAllWidgets(true);
  EXPECT_FALSE(gui_->theme("theme_1"));
}

TEST_F(OperationsTest, BordersFollowTheirRecord) {
  struct Case {
    const char* name;
    Value::List border;
    size_t shapes;
    double x, y;
    Color fill;
  };
  // In "normal" and "inset" the four numbers after the first two are the fill, so 0.12, 0.12, 0.0,
  // 0.4 gives a dark fill of opacity 0.4. In "shadow" the two 4s move the shape right and down,
  // and 0.3 is the opacity of its black.
  const std::vector<Case> cases{
      {"none", {}, 0, 0, 0, {}},
      {"normal", {"normal", 6, 1, 0.12, 0.12, 0.0, 0.4, 0.72, 0.72, 0.72, 0.6}, 1, 0, 0, {0.12f, 0.12f, 0, 0.4f}},
      {"shadow", {"shadow", 4, 4, 0.3}, 1, 4, 4, {0, 0, 0, 0.3f}},
      {"inset", {"inset", 4, 1, 0.0, 0.0, 0.0, 0.1}, 2, 0, 0, {0, 0, 0, 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_->RemoveAllWidgets();
    auto b = box("B", {{"border", c.border}});
    // The border's group is the box's first child, which puts it behind the rest. It exists even
    // for an empty border record, only without shapes.
    auto group = std::dynamic_pointer_cast<Group>(b->childAt(0));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->numChildren(), c.shapes);
    if (!c.shapes) continue;
    auto shape = std::dynamic_pointer_cast<Shape>(group->childAt(0));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->x, c.x);
    EXPECT_EQ(shape->y, c.y);
    EXPECT_EQ(shape->width(), 100);
    EXPECT_EQ(shape->height(), 40);
    const auto* fill = std::get_if<SolidFill>(&shape->fill());
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->color.a, c.fill.a, 1e-6);
    EXPECT_NEAR(fill->color.r, c.fill.r, 1e-6);
  }
}

}  // namespace
}  // namespace kx::testing
