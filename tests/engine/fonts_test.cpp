// Rendered texts: texts that come out alike share one bitmap, whatever their tints; whatever changes
// the pixels gives a bitmap of its own; a shared bitmap goes with the last text that holds it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

class FontsTest : public ::testing::Test {
 protected:
  Engine engine{makeHeadlessBackend()};
  Fonts& fonts = engine.fonts();
  TextStyle base() const {
    TextStyle s;
    s.font = Fonts::kYanoneBold;
    s.size = 40;
    return s;
  }
};

TEST_F(FontsTest, TextsThatComeOutAlikeShareOneBitmap) {
  const BitmapPtr first = fonts.render("NEW GAME", base());
  ASSERT_TRUE(first);
  struct Case {
    const char* what;
    std::function<void(TextStyle&)> change;
  } alike[] = {
      {"the same style", [](TextStyle&) {}},
      {"another tint (plain texts are white)",
       [](TextStyle& s) {
         s.color = {0, 0, 0, 0.35f};
       }},
      {"a size that rounds to the same", [](TextStyle& s) { s.size = 40.3; }},
      {"an alignment, without wrapping", [](TextStyle& s) { s.align = TextAlign::center; }},
  };
  for (const auto& c : alike) {
    TextStyle s = base();
    c.change(s);
    EXPECT_EQ(fonts.render("NEW GAME", s), first) << c.what;
  }
  const Case different[] = {
      {"another size", [](TextStyle& s) { s.size = 41; }},
      {"another font", [](TextStyle& s) { s.font = Fonts::kDejaVuSans; }},
      {"wrapped", [](TextStyle& s) { s.wrapWidth = 300; }},
      {"embossed", [](TextStyle& s) { s.embossed = true; }},
  };
  for (const auto& c : different) {
    TextStyle s = base();
    c.change(s);
    const BitmapPtr other = fonts.render("NEW GAME", s);
    ASSERT_TRUE(other) << c.what;
    EXPECT_NE(other, first) << c.what;
  }
  EXPECT_NE(fonts.render("NEW GAMES", base()), first);

  // Wrapped texts differ by their alignment, embossed ones by their colours.
  TextStyle wrapped = base();
  wrapped.wrapWidth = 300;
  TextStyle wrappedRight = wrapped;
  wrappedRight.align = TextAlign::right;
  EXPECT_NE(fonts.render("NEW GAME", wrapped), fonts.render("NEW GAME", wrappedRight));
  TextStyle embossed = base();
  embossed.embossed = true;
  TextStyle embossedRed = embossed;
  embossedRed.color = {1, 0, 0, 1};
  EXPECT_NE(fonts.render("NEW GAME", embossed), fonts.render("NEW GAME", embossedRed));
}

TEST_F(FontsTest, ASharedBitmapGoesWithTheLastTextThatHoldsIt) {
  BitmapPtr held = fonts.render("SCORE", base());
  const std::weak_ptr<Bitmap> watch = held;
  held.reset();
  EXPECT_TRUE(watch.expired()) << "the fonts keep no text's bitmap alive";
  // A text rendered again after that is drawn afresh, and alike.
  EXPECT_TRUE(fonts.render("SCORE", base()));
}

TEST_F(FontsTest, OutlinedTextCopiesInTheTreeShareTheirBitmap) {
  // Twelve copies, as the outlined texts of the screens are made; the tint is each copy's own.
  std::vector<TextPtr> copies;
  for (int i = 0; i < 12; ++i) {
    TextStyle s = base();
    s.color = i == 11 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    copies.push_back(newText(nullptr, "WWW.KORVALUX.NET", 4.0 * i, 0, s));
  }
  const BitmapPtr frame = engine.capture();
  ASSERT_TRUE(frame);
  for (const auto& t : copies) EXPECT_DOUBLE_EQ(t->width(), copies[0]->width());
  const BitmapPtr shared = fonts.render("WWW.KORVALUX.NET", base());
  ASSERT_TRUE(shared);
  EXPECT_GE(shared.use_count(), 13) << "every copy holds the same bitmap";
}

}  // namespace
}  // namespace kx
