// The display tree: order of children, moving and removing objects, and the geometry of anchors,
// scales, rotations and nested groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

// Checks the display tree from outside: tests build groups and shapes with the new... functions,
// move, remove or resize them, and read back order, parents and bounds. Those functions take no
// engine, yet a group made without a parent lands on engine.stage(), so the fixture's engine has
// to exist before a test body runs. Each test gets a fixture, and so a stage, of its own. names()
// turns child order into a comparable list, and expectBounds and expectPoint compare geometry. A
// few tests also capture a frame, to tie the tree's state to the pixels drawn.
class DisplayTreeTest : public ::testing::Test {
 protected:
  Engine engine{makeHeadlessBackend()};

  // Names of a group's children, bottom to top.
  static std::vector<std::string> names(const Group& g) {
    std::vector<std::string> out;
    for (const auto& c : g.children()) out.push_back(c->name);
    return out;
  }
  // The new rectangle goes on top of the parent's children, so the order of calls is the expected
  // order, bottom to top.
  static ShapePtr named(const GroupPtr& parent, const std::string& name) {
    auto r = newRect(parent, 0, 0, 10, 10);
    r->name = name;
    return r;
  }
};

// Compares with a tolerance, because turned shapes go through sines and cosines: cos 90° comes out
// near 6e-17 in doubles, not as 0.
void expectBounds(const Bounds& got, const Bounds& want) {
  EXPECT_NEAR(got.xMin, want.xMin, 1e-9);
  EXPECT_NEAR(got.yMin, want.yMin, 1e-9);
  EXPECT_NEAR(got.xMax, want.xMax, 1e-9);
  EXPECT_NEAR(got.yMax, want.yMax, 1e-9);
}

void expectPoint(Vec2 got, double x, double y) {
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
}

// [SECTION] Order and membership

TEST_F(DisplayTreeTest, ChildrenKeepTheirOrderThroughInsertAndRestacking) {
  auto g = newGroup();
  auto a = named(g, "a");
  auto b = named(g, "b");
  auto c = named(g, "c");
  EXPECT_EQ(names(*g), (std::vector<std::string>{"a", "b", "c"}));

  auto d = std::make_shared<Shape>(5, 5, 0);
  d->name = "d";
  // Positions count from 0 at the bottom, so 1 puts d above a and below b.
  g->insert(1, d);
  EXPECT_EQ(names(*g), (std::vector<std::string>{"a", "d", "b", "c"}));
  auto e = std::make_shared<Shape>(5, 5, 0);
  e->name = "e";
  g->insert(99, e);  // past the end: on top
  EXPECT_EQ(names(*g), (std::vector<std::string>{"a", "d", "b", "c", "e"}));

  a->toFront();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"d", "b", "c", "e", "a"}));
  c->toBack();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "d", "b", "e", "a"}));
  a->toFront();  // already on top
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "d", "b", "e", "a"}));

  EXPECT_EQ(g->numChildren(), 5u);
  EXPECT_EQ(g->childAt(0), c);
  EXPECT_EQ(g->childAt(4), a);
  // With five children the last position is 4; one past it answers null.
  EXPECT_EQ(g->childAt(5), nullptr);
  EXPECT_EQ(g->indexOf(b.get()), 2);
  EXPECT_EQ(a->parent(), g.get());
}

TEST_F(DisplayTreeTest, InsertingIntoAnotherGroupMovesTheChild) {
  auto g1 = newGroup();
  auto g2 = newGroup();
  auto a = named(g1, "a");
  named(g1, "b");
  named(g2, "x");

  // The insert also takes a out of g1, so a never has two parents. removed() stays false, which
  // tells a move from a removal.
  g2->insert(0, a);
  EXPECT_EQ(names(*g1), (std::vector<std::string>{"b"}));
  EXPECT_EQ(names(*g2), (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(a->parent(), g2.get());
  EXPECT_FALSE(a->removed());

  // Inserting into its own parent restacks without duplicating.
  g2->insert(a);
  // Without a position the child goes on top: a moves from 0 to 1 and the count stays at two.
  EXPECT_EQ(names(*g2), (std::vector<std::string>{"x", "a"}));

  // A whole group moves with its children.
  g2->insert(g1);
  EXPECT_EQ(g1->parent(), g2.get());
  // g1 was a child of the stage until the move; indexOf answers -1 for an object that is not a
  // child.
  EXPECT_EQ(engine.stage()->indexOf(g1.get()), -1);
  EXPECT_EQ(g1->childAt(0)->parent(), g1.get());
}

TEST_F(DisplayTreeTest, AGroupCannotHoldItselfOrAnAncestor) {
  auto outer = newGroup();
  auto middle = newGroup(outer);
  auto inner = newGroup(middle);

  // Each of these three inserts would close a loop in the parent chain: outer in itself, outer
  // under its grandchild, middle under its own child. They are ignored, and the checks below find
  // every link as it was.
  outer->insert(outer);
  inner->insert(outer);
  inner->insert(0, middle);
  EXPECT_EQ(outer->parent(), engine.stage().get());
  EXPECT_EQ(middle->parent(), outer.get());
  EXPECT_EQ(inner->parent(), middle.get());
  EXPECT_EQ(inner->numChildren(), 0u);
  EXPECT_EQ(outer->numChildren(), 1u);

  // A descendant may still be lifted out to an ancestor.
  outer->insert(inner);
  EXPECT_EQ(inner->parent(), outer.get());
  EXPECT_EQ(middle->numChildren(), 0u);
}

TEST_F(DisplayTreeTest, RemoveSelfDetachesAndMarksTheWholeSubtree) {
  auto g = newGroup();
  auto sub = newGroup(g);
  auto leaf = newRect(sub, 5, 5, 10, 10);
  auto sibling = newRect(g, 0, 0, 10, 10);

  // Only the link between sub and g is cut. The mark spreads down to leaf, while leaf keeps sub as
  // its parent.
  sub->removeSelf();
  EXPECT_TRUE(sub->removed());
  EXPECT_TRUE(leaf->removed());
  EXPECT_FALSE(sibling->removed());
  EXPECT_FALSE(g->removed());
  EXPECT_EQ(sub->parent(), nullptr);
  EXPECT_EQ(g->numChildren(), 1u);

  // The handles outlive the removal and still answer.
  EXPECT_DOUBLE_EQ(leaf->x, 5);
  EXPECT_DOUBLE_EQ(leaf->width(), 10);
  sub->removeSelf();  // twice is harmless
  leaf->toFront();    // restacking inside a removed group changes nothing
  leaf->toBack();
  EXPECT_EQ(leaf->parent(), sub.get());
  EXPECT_EQ(sub->numChildren(), 1u);

  // A removed object stays out of every group.
  g->insert(sub);
  g->insert(0, leaf);
  // The one child is sibling; both inserts were refused, since sub and leaf carry the removed
  // mark.
  EXPECT_EQ(g->numChildren(), 1u);
  EXPECT_EQ(sub->parent(), nullptr);
  EXPECT_EQ(leaf->parent(), sub.get());
  EXPECT_TRUE(sub->removed());
}

TEST_F(DisplayTreeTest, AChildHandleOutlivesItsRemovedGroup) {
  auto g = newGroup();
  g->x = 300;
  auto leaf = newRect(g, 10, 0, 20, 20);
  g->removeSelf();
  g.reset();  // the group is gone for good; only the child's handle is left
  // The destroyed group has to clear its child's parent pointer, which would otherwise dangle, as
  // leaf lives on through its own handle.
  EXPECT_EQ(leaf->parent(), nullptr);
  EXPECT_TRUE(leaf->removed());
  leaf->toFront();
  leaf->toBack();
  leaf->removeSelf();
  // The group's x of 300 no longer counts: 10 ± 10 gives 0..20 across, and 0 ± 10 gives -10..10
  // down.
  expectBounds(leaf->contentBounds(), {0, -10, 20, 10});
}

TEST_F(DisplayTreeTest, WhatGoesIntoARemovedGroupIsRemovedToo) {
  auto gone = newGroup();
  gone->removeSelf();
  auto g = newGroup();
  auto r = newRect(g, 0, 0, 10, 10);
  // r leaves g but does not become a child of gone, so both groups end up empty.
  gone->insert(r);
  EXPECT_TRUE(r->removed());
  EXPECT_EQ(g->numChildren(), 0u);
  EXPECT_EQ(gone->numChildren(), 0u);
}

TEST_F(DisplayTreeTest, RemovedObjectsAreNeverDrawn) {
  auto g = newGroup();
  auto r = newRect(g, 100, 100, 50, 50);
  r->setFillColor({1, 0, 0, 1});
  auto frame = engine.capture();
  ASSERT_NE(frame, nullptr);
  // The mask drops the top byte and leaves red, green and blue. The pixel is the rectangle's
  // centre; the count of 1 below covers the rectangle but not its group.
  EXPECT_EQ(frame->pixel(100, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(engine.lastRenderStats().drawn, 1);

  g->removeSelf();
  frame = engine.capture();
  EXPECT_EQ(frame->pixel(100, 100) & 0xFFFFFF, 0u);
  EXPECT_EQ(engine.lastRenderStats().drawn, 0);
}

// [SECTION] Geometry

TEST_F(DisplayTreeTest, ContentBoundsFollowAnchorsScalesAndRotation) {
  // One placement and the bounds it should give. The box is laid out around the anchor, scaled,
  // turned, then moved to (100, 200). A quarter turn takes (x, y) to (-y, x), so about the top
  // left corner the far corner (40, 20) lands at (-20, 40), giving 80..100 × 200..240.
  struct Case {
    const char* what;
    double anchorX, anchorY, xScale, yScale, rotation;
    Bounds want;
  };
  // A 40 × 20 rectangle at (100, 200).
  const Case cases[] = {
      {"centre", 0.5, 0.5, 1, 1, 0, {80, 190, 120, 210}},
      {"top left", 0, 0, 1, 1, 0, {100, 200, 140, 220}},
      {"bottom right", 1, 1, 1, 1, 0, {60, 180, 100, 200}},
      {"scaled about the anchor", 0, 0, 2, 3, 0, {100, 200, 180, 260}},
      {"mirrored", 0, 0, -1, 1, 0, {60, 200, 100, 220}},
      {"upside down", 0, 0, 1, -0.5, 0, {100, 190, 140, 200}},
      {"quarter turn", 0.5, 0.5, 1, 1, 90, {90, 180, 110, 220}},
      {"quarter turn about a corner", 0, 0, 1, 1, 90, {80, 200, 100, 240}},
      {"half turn", 0, 0, 1, 1, 180, {60, 180, 100, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = newRect(nullptr, 100, 200, 40, 20);
    r->anchorX = c.anchorX;
    r->anchorY = c.anchorY;
    r->xScale = c.xScale;
    r->yScale = c.yScale;
    r->rotation = c.rotation;
    expectBounds(r->contentBounds(), c.want);
    r->removeSelf();
  }
}

TEST_F(DisplayTreeTest, PointsConvertThroughNestedGroups) {
  auto outer = newGroup();
  outer->x = 100;
  outer->y = 50;
  outer->xScale = outer->yScale = 2;
  auto inner = newGroup(outer);
  inner->x = 10;
  inner->rotation = 90;  // clockwise on screen: local +x points down
  auto r = newRect(inner, 0, 0, 40, 20);
  r->anchorX = r->anchorY = 0;

  // Local (40, 0), the top right corner: 40 down in inner, doubled by outer.
  expectPoint(r->localToContent(0, 0), 120, 50);
  // Turned by inner, (40, 0) becomes (0, 40); inner's x makes it (10, 40); outer gives 100 + 2 ·
  // 10 = 120 and 50 + 2 · 40 = 130.
  expectPoint(r->localToContent(40, 0), 120, 130);
  expectPoint(r->localToContent(0, 20), 80, 50);
  expectBounds(r->contentBounds(), {80, 50, 120, 130});
  expectBounds(inner->contentBounds(), {80, 50, 120, 130});

  // Round trip, also through a mirrored and non-uniform scale.
  r->xScale = -1.5;
  r->yScale = 0.25;
  r->rotation = 33;
  for (const Vec2 p : {Vec2{0, 0}, Vec2{13, -7}, Vec2{-40, 20}}) {
    // The points need not lie on the rectangle: conversion is plain arithmetic in both directions
    // and does not clip.
    const Vec2 c = r->localToContent(p.x, p.y);
    expectPoint(r->contentToLocal(c.x, c.y), p.x, p.y);
  }
  expectPoint(outer->contentToLocal(100, 50), 0, 0);
  expectPoint(outer->contentToLocal(120, 70), 10, 10);
}

TEST_F(DisplayTreeTest, AGroupIsAsLargeAsItsChildren) {
  auto g = newGroup();
  g->x = 500;  // a group's own position does not change its size
  // A group without children measures 0.
  EXPECT_DOUBLE_EQ(g->width(), 0);
  EXPECT_DOUBLE_EQ(g->height(), 0);

  auto a = newRect(g, 0, 0, 20, 10);     // -10..10 × -5..5
  auto b = newRect(g, 100, 50, 20, 10);  // 90..110 × 45..55
  // The union runs over -10..110 × -5..55, including the gap between the two.
  EXPECT_DOUBLE_EQ(g->width(), 120);
  EXPECT_DOUBLE_EQ(g->height(), 60);
  expectBounds(g->contentBounds(), {490, -5, 610, 55});

  b->xScale = 3;  // 70..130
  EXPECT_DOUBLE_EQ(g->width(), 140);
  // The union is now -10..105 × -5..80, hence 115 × 85. Scale is applied before rotation, so the
  // tripled side is the one that ends up vertical.
  b->rotation = 90;  // 10 × 60 turned: 95..105 × 20..80
  EXPECT_DOUBLE_EQ(g->width(), 115);
  EXPECT_DOUBLE_EQ(g->height(), 85);

  // Hidden children still count; removed ones no longer do.
  a->isVisible = false;
  EXPECT_DOUBLE_EQ(g->width(), 115);
  b->removeSelf();
  EXPECT_DOUBLE_EQ(g->width(), 20);
  EXPECT_DOUBLE_EQ(g->height(), 10);

  // The size of a group cannot be set.
  g->setWidth(300);
  g->setProp(Prop::height, 300);
  // Both ways of setting are ignored; the children are not stretched to fit either.
  EXPECT_DOUBLE_EQ(g->width(), 20);
  EXPECT_DOUBLE_EQ(g->height(), 10);
}

TEST_F(DisplayTreeTest, ResizingAShapeKeepsItsAnchorPoint) {
  auto r = newRect(nullptr, 100, 100, 40, 20);
  // With the anchor in the middle the growth spreads to both sides: 100 ± 30 across and 100 ± 15
  // down.
  r->setWidth(60);
  r->setProp(Prop::height, 30);
  EXPECT_DOUBLE_EQ(r->width(), 60);
  EXPECT_DOUBLE_EQ(r->getProp(Prop::height), 30);
  expectBounds(r->contentBounds(), {70, 85, 130, 115});

  // Changing the anchor leaves x and y alone and shifts the box around them: the left edge is now
  // at 100, and so is the bottom edge, with the top at 100 - 30 = 70.
  r->anchorX = 0;
  r->anchorY = 1;
  r->setWidth(10);
  expectBounds(r->contentBounds(), {100, 70, 110, 100});

  // A resized shape is also drawn at its new size.
  r->setFillColor({0, 1, 0, 1});
  auto frame = engine.capture();
  EXPECT_EQ(frame->pixel(105, 85) & 0xFFFFFF, 0x00FF00u);
  // At the earlier width of 60 this point would have been inside; at 10 the shape ends at 110.
  EXPECT_EQ(frame->pixel(115, 85) & 0xFFFFFF, 0u);
}

TEST_F(DisplayTreeTest, PicturesStretchAndLinesIgnoreTheirAnchor) {
  auto img = newImage(nullptr, Bitmap::create(30, 40), 0, 0);
  EXPECT_DOUBLE_EQ(img->width(), 30);
  EXPECT_DOUBLE_EQ(img->height(), 40);
  img->setWidth(90);
  img->anchorX = img->anchorY = 0;
  expectBounds(img->contentBounds(), {0, 0, 90, 40});

  // A line's size is the distance between its ends, whichever way it runs. Its bounds add half the
  // stroke, here 1, on each side: 60..100 becomes 59..101.
  auto line = newLine(nullptr, 100, 100, 60, 130, 2);
  EXPECT_DOUBLE_EQ(line->width(), 40);
  EXPECT_DOUBLE_EQ(line->height(), 30);
  line->anchorX = line->anchorY = 0;
  expectBounds(line->contentBounds(), {59, 99, 101, 131});
}

}  // namespace
}  // namespace kx
