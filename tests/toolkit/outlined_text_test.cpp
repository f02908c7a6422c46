/*
 * Checks captions built from twelve copies of one text: a shadow, ten black copies around it that
 * form the outline, and a coloured front. The tests make a caption through the fixture's gui and
 * read the copies back by index, where 0 is the shadow, 1 to 10 the outline and 11 the front. They
 * pin down position, opacity and style, then check that a new text reaches all the copies while
 * its colour reaches the front alone. A caption made without a parent has to land on the stage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/outlined_text.h"

namespace kx::testing {
namespace {

using OutlinedTextTest = ToolkitFixture;

// Brings computed offsets to the three decimals of the table below, so they can be compared as
// exact doubles: -3.96712 becomes -3967 / 1000, the same value as the literal -3.967.
double round3(double v) {
  return std::round(v * 1000) / 1000;
}

void expectColor(Color got, Color want) {
  EXPECT_FLOAT_EQ(got.r, want.r);
  EXPECT_FLOAT_EQ(got.g, want.g);
  EXPECT_FLOAT_EQ(got.b, want.b);
  EXPECT_FLOAT_EQ(got.a, want.a);
}

constexpr Color kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

TEST_F(OutlinedTextTest, ShadowTenPieceOutlineAndFront) {
  GroupPtr parent = newGroup();
  auto caption = gui_->createOutlinedText(parent, "SETTINGS", 120, 30, Fonts::kYanoneBold, 50);
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->parent(), parent.get());
  EXPECT_DOUBLE_EQ(caption->x, 120);
  EXPECT_DOUBLE_EQ(caption->y, 30);
  ASSERT_EQ(caption->numChildren(), 12u);

  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    TextPtr t = caption->copy(i);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), "SETTINGS");
    EXPECT_EQ(t->style().font, Fonts::kYanoneBold);
    EXPECT_DOUBLE_EQ(t->style().size, 50);
    EXPECT_EQ(t->style().wrapWidth, 0);
    EXPECT_DOUBLE_EQ(t->anchorX, 0.5);
  }

  TextPtr shadow = caption->copy(0);
  EXPECT_DOUBLE_EQ(shadow->x, 6);
  EXPECT_DOUBLE_EQ(shadow->y, 6);
  EXPECT_DOUBLE_EQ(shadow->alpha, 0.4);
  expectColor(shadow->style().color, kBlack);

  // Angles of 36 × i radians.
  const double outline[10][2] = {{-3.967, -0.512}, {1.015, -3.869}, {3.707, 1.502}, {-1.964, 3.485},
                                 {-3.205, -2.394}, {2.784, -2.872}, {2.492, 3.129}, {-3.422, 2.071},
                                 {-1.616, -3.659}, {3.836, -1.135}};
  // Copy i sits at x = 4 sin(36 i), y = 4 cos(36 i), and its row is i - 1. As the angles are
  // radians, copy 1 lies at 36 - 10π, about 4.58, giving (-3.967, -0.512). Neighbours in the table
  // are therefore not neighbours on the circle, and reading 36 as degrees would break each row.
  for (size_t i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    TextPtr t = caption->copy(i);
    EXPECT_DOUBLE_EQ(round3(t->x), outline[i - 1][0]);
    EXPECT_DOUBLE_EQ(round3(t->y), outline[i - 1][1]);
    EXPECT_DOUBLE_EQ(t->alpha, 1);
    expectColor(t->style().color, kBlack);
  }

  TextPtr front = caption->copy(11);
  EXPECT_DOUBLE_EQ(front->x, 0);
  EXPECT_DOUBLE_EQ(front->y, 0);
  EXPECT_DOUBLE_EQ(front->alpha, 1);
  expectColor(front->style().color, kWhite);
  // Made last, so drawn on top.
  EXPECT_EQ(caption->childAt(caption->numChildren() - 1), front);
}

TEST_F(OutlinedTextTest, SetTextChangesEveryCopyAndColoursTheFront) {
  auto caption = gui_->createOutlinedText(newGroup(), "OLD", 0, 0, Fonts::kYanoneBold, 40);
  // Noted before the text changes, to show at the end that setText leaves the offsets alone.
  const double shadowX = caption->copy(0)->x, outlineY = caption->copy(3)->y;
  // Half a colour's opacity is not kept: the front is always opaque.
  caption->setText("A LONGER CAPTION", {1, 0.5f, 0.25f, 0.5f});

  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(caption->copy(i)->text(), "A LONGER CAPTION");
    EXPECT_DOUBLE_EQ(caption->copy(i)->anchorX, 0.5);
  }
  expectColor(caption->copy(11)->style().color, {1, 0.5f, 0.25f, 1});
  for (size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    expectColor(caption->copy(i)->style().color, kBlack);
  }
  EXPECT_DOUBLE_EQ(caption->copy(0)->alpha, 0.4);
  EXPECT_DOUBLE_EQ(caption->copy(0)->x, shadowX);
  EXPECT_DOUBLE_EQ(caption->copy(3)->y, outlineY);
  // Anchored at the centre, the longer text reaches as far left as right of the copy's position.
  const Bounds box = caption->copy(11)->localBox();
  // An empty box would pass the symmetry check below, so the width is checked first.
  EXPECT_GT(box.width(), 0);
  EXPECT_NEAR(box.xMin, -box.xMax, 1e-9);
}

TEST_F(OutlinedTextTest, WithoutAParentItGoesOntoTheStage) {
  auto caption = gui_->createOutlinedText(nullptr, "X", 10, 20, Fonts::kYanoneBold, 30);
  EXPECT_EQ(caption->parent(), engine_->stage().get());
}

}  // namespace
}  // namespace kx::testing
