// Image widgets: wrapping and stretching objects of every kind, mirroring, refusals, an object
// missing, setImage and destroy with and without the keep flag, and touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/image.h"

namespace kx::testing {
namespace {

// wrap() does the common set-up, so each test states only what differs. Most tests then check two
// things about the wrapped object: who its parent is and whether it has been removed.
class ImageTest : public ToolkitFixture {
 protected:
  // An image widget at (100, 200), 90 × 60 unless the record says otherwise.
  std::shared_ptr<ImageWidget> wrap(const DisplayObjectPtr& object, PropsPtr props = makeProps()) {
    // Only missing fields are filled in, and they go into the caller's own record. The default
    // argument is evaluated at each call, so calls without a record do not share one.
    for (auto [key, value] :
         {std::pair<const char*, Value>{"name", "I"}, {"x", 100}, {"y", 200}, {"width", 90}, {"height", 60}})
      if (!props->has(key)) props->set(key, value);
    // A refused NewImage gives null here, which the refusal tests rely on.
    return std::dynamic_pointer_cast<ImageWidget>(gui_->NewImage(object, props));
  }
  // The object's box in the widget's own units.
  static Bounds inWidget(const DisplayObject& o) {
    // The object's own transform leads into its parent's units, and the parent is the widget, so a
    // stretched object should give 0, 0 to 90, 60.
    return o.localTransform().mapBounds(o.localBox());
  }
  void step(TouchPhase phase, double x, double y) {
    touch(phase, x, y);
    frames(1);
  }
};

TEST_F(ImageTest, AnObjectOfAnyKindIsStretchedToTheWidget_MirroredByTheFlipKeys) {
  // These are functions and not ready objects because a widget takes over what it wraps; every
  // pass needs a new one.
  auto picture = [] { return newImage(nullptr, "gfx/brick_type1.png"); };
  auto shape = [] { return newRoundedRect(nullptr, 30, 40, 10, 10, 2); };
  auto group = [] {
    auto g = newGroup();
    newRect(g, -20, -10, 40, 20);  // a box from (-40, -20) to (0, 0): not at the origin
    return DisplayObjectPtr(g);
  };
  struct Kind {
    const char* name;
    std::function<DisplayObjectPtr()> make;
  } kinds[] = {{"picture", picture}, {"shape", shape}, {"group", group}};
  for (const Kind& k : kinds) {
    // Bit 0 mirrors across and bit 1 down, so 0 is plain and 3 is both.
    for (int flip = 0; flip < 4; ++flip) {
      SCOPED_TRACE(std::string(k.name) + " flip " + std::to_string(flip));
      const DisplayObjectPtr object = k.make();
      // The widgets of earlier passes still exist, so each needs its own name, from "picture0" to
      // "group3".
      auto w = wrap(object, makeProps({{"name", std::string(k.name) + std::to_string(flip)},
                                       {"flipX", (flip & 1) != 0},
                                       {"flipY", (flip & 2) != 0}}));
      ASSERT_TRUE(w);
      EXPECT_EQ(w->getImage(), object);
      EXPECT_EQ(object->parent(), w.get());
      EXPECT_EQ(w->childAt(1), object);  // above the border group
      // The box must be the same mirrored or not, so the position has to make up for the sign of
      // the scale. The group spans -40 to 0 in x: a scale of 2.25 gives -90 to 0 and needs a shift
      // of 90, while -2.25 gives 90 to 0 and needs none.
      const Bounds box = inWidget(*object);
      EXPECT_NEAR(box.xMin, 0, 1e-9);
      EXPECT_NEAR(box.yMin, 0, 1e-9);
      EXPECT_NEAR(box.xMax, 90, 1e-9);
      EXPECT_NEAR(box.yMax, 60, 1e-9);
      EXPECT_EQ(object->xScale < 0, (flip & 1) != 0);
      EXPECT_EQ(object->yScale < 0, (flip & 2) != 0);
    }
  }
  EXPECT_TRUE(printed("--> Widgets.NewImage(): Created new widget 'picture0'."));
}

TEST_F(ImageTest, WithoutAThemeTheFirstLoadedOneIsTaken) {
  // wrap() never adds a theme, and the nil value here makes its absence explicit.
  auto w = wrap(newImage(nullptr, "gfx/brick_type1.png"), makeProps({{"theme", Value()}}));
  ASSERT_TRUE(w);
  // The name of the theme that was picked is written back into the widget's record.
  EXPECT_EQ(w->Props->text("theme"), "theme_1");
  EXPECT_EQ(w->typ, TYPE_IMAGE);
  for (auto [key, value] : {std::pair{"minW", 16.0}, {"minH", 16.0}, {"maxW", 9999.0}, {"maxH", 9999.0}})
    EXPECT_DOUBLE_EQ(w->Props->num(key), value) << key;
}

TEST_F(ImageTest, RefusalsLeaveTheObjectWhereItWas) {
  ASSERT_TRUE(wrap(newImage(nullptr, "gfx/brick_type1.png")));
  // The object starts out with a parent, so a refusal that had already detached it would be
  // noticed.
  const auto holder = newGroup();
  const auto object = newImage(holder, "gfx/brick_type2.png");
  // The default record asks for the name "I" again, which the first widget holds.
  EXPECT_FALSE(wrap(object));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewImage(): Widget name 'I' is already in use. Try a unique one."));
  EXPECT_EQ(object->parent(), holder.get());
  EXPECT_FALSE(object->removed());

  gui_->UnloadTheme("theme_1");
  // "J" is free, so the missing theme is the only ground for refusing.
  EXPECT_FALSE(wrap(object, makeProps({{"name", "J"}})));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewImage(): No themes loaded. Load at least one theme."));
  EXPECT_EQ(object->parent(), holder.get());
}

TEST_F(ImageTest, WithoutAnObjectItIsMadeEmpty_AndSetImageFillsItLater) {
  auto w = wrap(nullptr);
  ASSERT_TRUE(w);
  // Unlike a taken name or a missing theme, a missing object is reported but does not stop the
  // widget from being made.
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewImage(): Invalid image object specified (nil)."));
  EXPECT_DOUBLE_EQ(w->Shape.W(), 90);
  EXPECT_DOUBLE_EQ(w->Shape.H(), 60);
  EXPECT_EQ(w->numChildren(), 1u);  // only the border group
  EXPECT_FALSE(w->getImage());

  const auto later = newImage(nullptr, "gfx/brick_type3.png");
  w->setImage(later);
  EXPECT_EQ(w->getImage(), later);
  EXPECT_EQ(later->parent(), w.get());
  // setImage fits the new object to the widget just as creation does, whatever the picture's own
  // size.
  EXPECT_DOUBLE_EQ(later->width(), 90);
}

TEST_F(ImageTest, SetImageDestroysTheOldObject_OrWithKeepHandsItBackAtTheTopLevel) {
  const auto first = newImage(nullptr, "gfx/brick_type1.png");
  auto w = wrap(first);
  ASSERT_TRUE(w);
  const auto second = newImage(nullptr, "gfx/brick_type2.png");
  w->setImage(second);
  EXPECT_TRUE(first->removed());
  EXPECT_EQ(w->getImage(), second);
  // The border group and the new object; a third child would mean the old one had been left
  // behind.
  EXPECT_EQ(w->numChildren(), 2u);

  const auto third = newImage(nullptr, "gfx/brick_type3.png");
  // Measured while the object is still stretched to the widget: handing it back does not restore
  // its original size.
  const double kept = second->width();
  w->setImage(third, true);
  EXPECT_FALSE(second->removed());
  EXPECT_EQ(second->parent(), engine_->stage().get());
  EXPECT_DOUBLE_EQ(second->width(), kept);  // unchanged
  EXPECT_EQ(w->getImage(), third);

  // Rebuilding the widget keeps the object it wraps.
  w->set("theme", "theme_1");
  EXPECT_EQ(w->getImage(), third);
  EXPECT_FALSE(third->removed());
  EXPECT_EQ(third->parent(), w.get());
}

TEST_F(ImageTest, DestroyTakesTheObjectAlong_OrWithKeepLeavesIt) {
  // Both passes use the name "I", so the second also depends on destroy() having freed it.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    const auto object = newImage(nullptr, "gfx/brick_type1.png");
    auto w = wrap(object);
    ASSERT_TRUE(w);
    w->destroy(keep);
    EXPECT_FALSE(gui_->GetHandle("I"));
    EXPECT_FALSE(w->valid());
    EXPECT_EQ(object->removed(), !keep);
    if (keep) {
      EXPECT_EQ(object->parent(), engine_->stage().get());
      // A kept object belongs to the caller again and would otherwise stay on the stage into the
      // next step.
      object->removeSelf();
    }
  }
  // Removed with everything else, it takes its object too.
  const auto object = newImage(nullptr, "gfx/brick_type1.png");
  ASSERT_TRUE(wrap(object));
  // Removing all widgets has no keep flag, so it acts like destroy(false) on the wrapped object.
  gui_->RemoveAllWidgets();
  EXPECT_TRUE(object->removed());
}

TEST_F(ImageTest, WithAHandlerItTakesTouches_WithoutOneTheyReachTheButtonBelowInItsWindow) {
  ASSERT_TRUE(gui_->NewWindow(makeProps({{"name", "W"}, {"theme", "theme_1"}, {"x", 0}, {"y", 0}, {"width", 400},
                                         {"height", 300}})));
  int pressed = 0;
  ASSERT_TRUE(gui_->NewButton(makeProps({{"name", "B"}, {"theme", "theme_1"}, {"parentGroup", "W"}, {"x", 20},
                                         {"y", 20}, {"width", 200},
                                         {"onPress", Handler([&](const WidgetEvent&) { ++pressed; })}})));
  // Laid over the button, as the difficulty window's marker lies over the chosen level.
  auto marker = wrap(newImage(nullptr, "gfx/brick_type1.png"),
                     makeProps({{"name", "MARKER"}, {"parentGroup", "W"}, {"x", 10}, {"y", 10}, {"width", 300}, {"height", 80}}));
  ASSERT_TRUE(marker);
  // Taken in content units, the units touches use, so the window's own offset is already included.
  const Bounds over = gui_->GetHandle("B")->contentBounds();
  const double x = (over.xMin + over.xMax) / 2, y = (over.yMin + over.yMax) / 2;
  // Guards the test itself: if the point were not under the marker, the press reaching the button
  // would prove nothing.
  ASSERT_TRUE(marker->contentBounds().contains(x, y));
  step(TouchPhase::began, x, y);
  step(TouchPhase::ended, x, y);
  EXPECT_EQ(pressed, 1);

  // Given handlers, it takes the touches itself.
  std::vector<std::string> events;
  // `events` is captured by reference and `what` by value. The latter points to a string literal,
  // so it stays valid after record() returns.
  auto record = [&](const char* what) { return Handler([&events, what](const WidgetEvent&) { events.push_back(what); }); };
  // The handlers arrive after creation, so whether the widget takes touches has to follow its
  // current record and not the one it was made with.
  marker->set(Props{{"onPress", record("press")}, {"onDrag", record("drag")}, {"onRelease", record("release")}});
  step(TouchPhase::began, x, y);
  // A move of only 3 by 2 units already counts as a drag, and the finger is still on the marker at
  // the release.
  step(TouchPhase::moved, x + 3, y + 2);
  step(TouchPhase::ended, x + 3, y + 2);
  EXPECT_EQ(events, (std::vector<std::string>{"press", "drag", "release"}));
  // Still the one press from the first tap: the button underneath saw nothing of the second touch.
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace kx::testing
