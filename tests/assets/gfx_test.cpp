// The generated pictures: every file the game loads exists with its size, every atlas frame holds
// visible pixels inside its own rectangle, and the atlas tables themselves are consistent.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/atlas_sheet1.h"
#include "core/atlas_sheet2.h"
#include "engine/bitmap.h"

namespace {

// The build has to define KX_BUILD_DIR as a string literal. The pictures are read from that tree,
// so they must be generated before these tests run.
const std::string kBuild = KX_BUILD_DIR;

// Takes a path below the build directory. A picture that cannot be loaded comes back as null, so
// callers assert the pointer before using it.
kx::BitmapPtr load(const std::string& relative) {
  return kx::Bitmap::load(kBuild + "/" + relative);
}

// Alpha is the top byte of the 32-bit pixel: 0x80FFFFFF gives 128. The result runs from 0 to 255.
int alphaAt(const kx::Bitmap& b, int x, int y) {
  return int(b.pixel(x, y) >> 24);
}

struct PictureSize {
  std::string file;
  int width, height;
};

// Sizes the generator promises; the game scales most pictures, but tiles and sheets are cut or
// repeated by these pixel sizes.
const PictureSize kPictures[] = {
    {"gfx/sheet1.png", 512, 1024},
    {"gfx/sheet2.png", 512, 512},
    {"gfx/metalbar.png", 64, 128},
    {"gfx/loadingbar.png", 64, 64},
    {"gfx/logo_upper.png", 1024, 224},
    {"gfx/logo_lower.png", 1024, 224},
    {"gfx/bg_game.jpg", 256, 256},
    {"gfx/smoke.png", 512, 512},
    {"gfx/ufo.png", 256, 144},
    {"gfx/tap.png", 128, 128},
    {"gfx/hand.png", 128, 160},
    {"gfx/drag.png", 256, 128},
    {"gfx/swipe.png", 128, 256},
    {"gfx/bgtile1.jpg", 512, 512},
    {"gfx/bgtile2.jpg", 512, 512},
    {"gfx/bgtile3.jpg", 512, 512},
    {"gfx/bgtile4.jpg", 512, 512},
    {"gfx/bgtile5.jpg", 512, 512},
    {"gfx/bgtile6.jpg", 512, 512},
    {"gfx/bgtile7.jpg", 512, 512},
    {"gfx/bgtile8.jpg", 512, 512},
    {"gfx/bgtile9.jpg", 512, 512},
    {"gfx/brick_type1.png", 152, 100},
    {"gfx/brick_type2.png", 152, 100},
    {"gfx/brick_type3.png", 152, 100},
    {"gfx/brick_type4.png", 152, 100},
    {"gfx/brick_type5.png", 152, 100},
    {"gfx/brick_type6.png", 152, 100},
    {"gfx/difficulty1.png", 128, 128},
    {"gfx/difficulty2.png", 128, 128},
    {"gfx/difficulty3.png", 128, 128},
    {"gfx/difficulty4.png", 128, 128},
    {"themes/theme_1/gfx_widgets.png", 512, 512},
    {"themes/theme_1/gfx_icons.png", 512, 512},
    {"themes/theme_1/gfx_mask.png", 256, 256},
};

TEST(GeneratedPictures, EveryFileExistsWithItsSize) {
  for (const PictureSize& p : kPictures) {
    SCOPED_TRACE(p.file);
    const kx::BitmapPtr b = load(p.file);
    // A missing file ends the test at once because b is dereferenced next; a wrong size is only
    // noted, and the loop goes on.
    ASSERT_TRUE(b) << "missing or unreadable";
    EXPECT_EQ(b->width(), p.width);
    EXPECT_EQ(b->height(), p.height);
  }
}

// Each atlas picture matches its table, every frame shows something, and nothing drawn for a frame
// reaches past its rectangle into the one-pixel ring around it (where neighbours would pick it up).
void checkAtlas(const kx::AtlasDescriptor& d) {
  const kx::BitmapPtr sheet = load(std::string(d.picture));
  ASSERT_TRUE(sheet) << d.picture;
  // The size must match the table before the passes below, which use the table's rectangles as
  // pixel positions in this picture.
  ASSERT_EQ(sheet->width(), d.sheetContentWidth);
  ASSERT_EQ(sheet->height(), d.sheetContentHeight);
  // One flag per pixel, row by row, at y * width + x. All frames are marked before strays are
  // counted, since a pixel outside one frame may belong to its neighbour.
  std::vector<bool> inside(size_t(sheet->width()) * size_t(sheet->height()), false);
  for (const kx::AtlasFrame& f : d.sheet) {
    for (int y = f.y; y < f.y + f.height; ++y)
      for (int x = f.x; x < f.x + f.width; ++x) inside[size_t(y) * size_t(sheet->width()) + size_t(x)] = true;
  }
  for (const kx::AtlasFrame& f : d.sheet) {
    SCOPED_TRACE(std::string(f.name));
    // With no area, its check would ask for 0 > 0 and fail.
    if (f.width == 0) continue;  // the space glyph
    int visible = 0;
    for (int y = f.y; y < f.y + f.height; ++y)
      for (int x = f.x; x < f.x + f.width; ++x) visible += alphaAt(*sheet, x, y) > 16;
    // More than a fiftieth of the area must have alpha above 16: a 100 × 100 frame needs at least
    // 201 such pixels.
    EXPECT_GT(visible, f.width * f.height / 50) << "frame is (nearly) empty";
  }
  // Stricter than the check above: any alpha but 0 counts here, because even a faint pixel can
  // bleed into a neighbouring frame when the sheet is scaled.
  int stray = 0;
  for (int y = 0; y < sheet->height(); ++y)
    for (int x = 0; x < sheet->width(); ++x)
      if (!inside[size_t(y) * size_t(sheet->width()) + size_t(x)] && alphaAt(*sheet, x, y) != 0) ++stray;
  EXPECT_EQ(stray, 0) << "pixels outside every frame";
}

TEST(GeneratedPictures, Atlas1FramesHoldTheirArt) {
  checkAtlas(kx::sheet1());
}
TEST(GeneratedPictures, Atlas2GlyphsHoldTheirArt) {
  checkAtlas(kx::sheet2());
}

TEST(GeneratedPictures, SeamlessTilesMatchAcrossTheirEdges) {
  // A tile joins itself when its first and last rows (and columns) differ about as little as any
  // two neighbouring rows do.
  for (const std::string file :
       {"gfx/bg_game.jpg", "gfx/bgtile1.jpg", "gfx/bgtile4.jpg", "gfx/bgtile9.jpg", "gfx/smoke.png"}) {
    SCOPED_TRACE(file);
    const kx::BitmapPtr b = load(file);
    ASSERT_TRUE(b);
    // Mean difference per pixel between two rows, summed over the three low colour bytes, so from
    // 0 to 765. Alpha, the top byte, is left out.
    auto rowDiff = [&](int y0, int y1) {
      double sum = 0;
      for (int x = 0; x < b->width(); ++x) {
        const uint32_t p = b->pixel(x, y0), q = b->pixel(x, y1);
        for (int k = 0; k < 24; k += 8) sum += std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF));
      }
      return sum / b->width();
    };
    const int h = b->height();
    // wrap compares the last row with the first, which meet when the tile repeats. inner averages
    // two ordinary neighbouring pairs, one at the top and one in the middle.
    const double wrap = rowDiff(h - 1, 0), inner = (rowDiff(0, 1) + rowDiff(h / 2, h / 2 + 1)) / 2;
    // The limit grows with the picture's own roughness: an inner value of 4 allows a wrap below
    // 11. The added 3 keeps a very smooth picture, with inner near 0, from failing over tiny
    // differences.
    EXPECT_LT(wrap, inner * 2 + 3);
  }
}

TEST(AtlasTables, NamesAreUniqueAndFramesFitTheirSheets) {
  for (const kx::AtlasDescriptor* d : {&kx::sheet1(), &kx::sheet2()}) {
    std::set<std::string_view> names;
    for (const kx::AtlasFrame& f : d->sheet) {
      // insert() reports false in second when the name is already in the set, which is how a
      // duplicate shows.
      EXPECT_TRUE(names.insert(f.name).second) << f.name;
      EXPECT_LE(f.x + f.width, d->sheetContentWidth) << f.name;
      EXPECT_LE(f.y + f.height, d->sheetContentHeight) << f.name;
    }
  }
  // The counts tie in with the numbering below: the last frames, "whitesquare" and "32", have the
  // numbers 36 and 54.
  EXPECT_EQ(kx::sheet1().sheet.size(), 36u);
  EXPECT_EQ(kx::sheet2().sheet.size(), 54u);
}

TEST(AtlasTables, FramesAreFoundByNameAndNumber) {
  // Frame numbers start at 1, which leaves 0 free to mean that no frame has the name. frame()
  // answers the same case with null.
  EXPECT_EQ(kx::sheet1().getFrameIndex("bar_bg"), 1);
  EXPECT_EQ(kx::sheet1().getFrameIndex("whitesquare"), 36);
  EXPECT_EQ(kx::sheet1().getFrameIndex("brick7"), 0);
  EXPECT_EQ(kx::sheet1().frame("nope"), nullptr);
  const kx::AtlasFrame* a = kx::sheet2().frame("65");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 62);
  EXPECT_EQ(kx::sheet2().getFrameIndex("32"), 54);
  EXPECT_EQ(kx::sheet2().frame("32")->width, 0);
}

TEST(AtlasTables, GlyphNamesAreCharacterCodes) {
  EXPECT_EQ(kx::atlasGlyphCode("65"), 65);
  EXPECT_EQ(kx::atlasGlyphCode("196"), 196);
  // Only plain decimal digits up to 255 are a code. A sign, a leading space, a trailing letter or
  // an empty name gives -1, which no character has.
  for (const char* bad : {"", "6a", "-1", "256", "brick1", " 65"})
    EXPECT_EQ(kx::atlasGlyphCode(bad), -1) << bad;
  // A name that is no code would give -1 and fail here too, so this also proves that the second
  // sheet holds nothing but glyphs.
  for (const kx::AtlasFrame& f : kx::sheet2().sheet) EXPECT_GE(kx::atlasGlyphCode(f.name), 32) << f.name;
}

}  // namespace
