// Bitmaps: a new one is transparent, at least 1 × 1, with rows that are exactly as wide as it is,
// however large (a large one's pages are only mapped, not written, until something draws on it).
#include <gtest/gtest.h>

#include "engine/bitmap.h"

namespace kx {
namespace {

TEST(Bitmap, ANewOneIsTransparentAndAsLargeAsAskedFor) {
  struct Case {
    int w, h, wantW, wantH;
  } cases[] = {{3, 5, 3, 5}, {0, 0, 1, 1}, {-4, 7, 1, 7}, {720, 1280, 720, 1280}, {1297, 3, 1297, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const BitmapPtr b = Bitmap::create(c.w, c.h);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), c.wantW);
    EXPECT_EQ(b->height(), c.wantH);
    EXPECT_EQ(b->pitchPixels(), c.wantW);
    EXPECT_FALSE(b->opaque());
    uint32_t any = 0;
    for (int y = 0; y < b->height(); ++y)
      for (int x = 0; x < b->width(); ++x) any |= b->pixel(x, y);
    EXPECT_EQ(any, 0u);
    // Drawn on, it keeps what it was given.
    b->pixels()[(b->height() - 1) * b->pitchPixels() + b->width() - 1] = 0xFF102030u;
    b->changed();
    EXPECT_EQ(b->pixel(b->width() - 1, b->height() - 1), 0xFF102030u);
  }
}

}  // namespace
}  // namespace kx
