// The loading screen: one item per frame (39 sounds, then the two atlases), the bar at k/41 in frame k
// and never past its frame, the pattern tricks, the white fade and loadComplete exactly once after it;
// the layers as built and what a frame of them looks like; the memory the sounds hold once loaded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/globals.h"
#include "core/atlas_sheets.h"
#include "core/loader.h"
#include "core/sounds.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    resetGlobals();
    resetSounds();
    EngineConfig config;
    config.seed = 1;
    docs_ = (fs::temp_directory_path() /
             ("kx_loader_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}())))
                .string();
    config.device.documentsDir = docs_;
    config.device.launchUrls = false;
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), config);
  }
  ~LoaderTest() override {
    engine_.reset();
    resetSounds();
    resetGlobals();
    std::error_code ec;
    fs::remove_all(docs_, ec);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame();
  }
  // The white cover of the fade, or nullptr.
  ShapePtr cover() {
    for (const auto& c : engine_->stage()->children())
      if (c->name == "whiteCover") return std::static_pointer_cast<Shape>(c);
    return nullptr;
  }

  std::string docs_;
  std::unique_ptr<Engine> engine_;
  LoaderScreen loader_;
};

TEST_F(LoaderTest, LoadsOneItemPerFrameWhileTheBarFills) {
  int completed = 0;
  double coverAlphaAtComplete = -1;
  loader_.create([&] {
    ++completed;
    coverAlphaAtComplete = cover() ? cover()->alpha : -1;
    EXPECT_TRUE(Sheet1Tex && Sheet2Tex);
  });
  ASSERT_EQ(loader_.steps(), 41);
  EXPECT_EQ(soundListSize(), 39u);
  const ShapePtr bar = loader_.bar();
  const ShapePtr frame = loader_.barFrame();
  ASSERT_TRUE(bar && frame);
  EXPECT_EQ(bar->xScale, 0);  // empty before the first frame

  for (int k = 0; k <= 41; ++k) {
    frames(1);
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_EQ(loader_.step(), k + 1);
    EXPECT_DOUBLE_EQ(loader_.fraction(), k / 41.0);
    EXPECT_DOUBLE_EQ(bar->xScale, k / 41.0);
    EXPECT_LE(bar->contentBounds().xMax, frame->contentBounds().xMax - frame->strokeWidth() / 2);
    EXPECT_GE(bar->contentBounds().xMin, frame->contentBounds().xMin);
    if (k > 0) {
      const auto& fill = std::get<TextureFill>(bar->fill());
      // One repetition of the pattern stays 35 units wide on screen while the bar grows.
      EXPECT_NEAR(fill.scaleX * bar->width() * bar->xScale, 35, 1e-9);
      EXPECT_DOUBLE_EQ(fill.offsetX, -k / 41.0 * 71.75);
    }
    EXPECT_EQ(soundsLoaded(), k + 1);
    EXPECT_EQ(Sheet1 != nullptr, k >= 39);
    EXPECT_EQ(Sheet2 != nullptr, k >= 40);
    EXPECT_EQ(loader_.loading(), k < 41);
    EXPECT_EQ(cover() != nullptr, k == 41);
    EXPECT_EQ(completed, 0);
  }
  EXPECT_EQ(Sheet1, &sheet1());
  EXPECT_EQ(Sheet2, &sheet2());
  ASSERT_TRUE(Sheet1Tex && Sheet1Tex->bitmap);
  EXPECT_EQ(Sheet1Tex->bitmap->width(), 512);
  EXPECT_EQ(Sheet1Tex->frames.size(), 36u);
  ASSERT_TRUE(Sheet2Tex && Sheet2Tex->bitmap);
  EXPECT_EQ(Sheet2Tex->frames.size(), 54u);
  EXPECT_TRUE(Sheet2Tex->hasFrame("65"));

  // The fade of 750 ms: the title opens at full white, once, and the loader is gone.
  const GroupPtr screen = loader_.screen();
  frames(21);  // 700 ms
  EXPECT_EQ(completed, 0);
  frames(3);
  EXPECT_EQ(completed, 1);
  EXPECT_DOUBLE_EQ(coverAlphaAtComplete, 1);
  EXPECT_TRUE(screen->removed());
  EXPECT_FALSE(loader_.screen());
  EXPECT_FALSE(loader_.bar());
  EXPECT_EQ(cover(), nullptr);
  frames(30);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(loader_.step(), 42);
  EXPECT_EQ(engine_->stage()->numChildren(), 0u);
  loader_.cleanUp();
  EXPECT_EQ(completed, 1);
}

// The title shows the loader's logos: they are handed over, not read again, and the loader's other
// pictures go with it.
TEST_F(LoaderTest, TheLogosOutliveTheLoaderUntilLoadCompleteHasTakenThem) {
  const std::string upper = "gfx/logo_upper.png", metal = "gfx/metalbar.png";
  BitmapPtr takenByTheTitle;
  std::weak_ptr<Bitmap> shownByTheLoader, metalOfTheLoader;
  loader_.create([&] {
    takenByTheTitle = engine_->loadBitmap(upper);
    EXPECT_EQ(takenByTheTitle, shownByTheLoader.lock()) << "the loader's own, not read again";
  });
  frames(1);
  shownByTheLoader = engine_->loadBitmap(upper);
  metalOfTheLoader = engine_->loadBitmap(metal);
  ASSERT_FALSE(shownByTheLoader.expired());
  frames(41 + 24);
  ASSERT_FALSE(loader_.screen());
  ASSERT_TRUE(takenByTheTitle);
  EXPECT_TRUE(metalOfTheLoader.expired()) << "nothing shows the brushed metal any more";
  takenByTheTitle.reset();
  EXPECT_TRUE(shownByTheLoader.expired());
}

TEST_F(LoaderTest, HoldsTheEffectsButNotTheMusic) {
  RecordingAudio& audio = *engine_->audioRecorder();
  // What the five music entries would hold decoded whole.
  double musicBytes = 0;
  for (const std::string& entry : defaultSoundList()) {
    const size_t bar = entry.find('|');
    if (!isMusic(entry.substr(0, bar))) continue;
    const SoundHandle s = audio.loadStream(engine_->resourcePath("snd/" + entry.substr(bar + 1) + ".ogg"));
    ASSERT_TRUE(s) << entry;
    musicBytes += audio.duration(s) / 1000 * kAudioRate * kAudioFrameBytes;
    audio.freeSound(s);
  }
  ASSERT_GT(musicBytes, 40e6);

  loader_.create({});
  ASSERT_EQ(loader_.steps(), 41);
  frames(42);
  ASSERT_FALSE(loader_.loading());
  EXPECT_EQ(soundListSize(), 39u);
  EXPECT_GT(audio.decodedBytes(), 0u);
  EXPECT_LT(double(audio.decodedBytes()), musicBytes / 5);
  // The effects are all in and play.
  audio.clearPlays();
  playSound("PRESS");
  playSound("TIME_OUT");
  EXPECT_EQ(audio.plays().size(), 2u);
}

TEST_F(LoaderTest, BuildsTheScreenLayerByLayer) {
  loader_.create(
      {}, [](std::string_view key) { return key == "BLOG" ? std::string("THE BLOG") : std::string(); });
  const GroupPtr screen = loader_.screen();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->numChildren(), 10u);
  using K = DisplayObject::Kind;
  const K kinds[] = {K::rect,  K::rect,  K::rect,  K::image, K::image,
                     K::group, K::group, K::group, K::rect,  K::rect};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(screen->childAt(i)->kind(), kinds[i]) << "layer " << i;

  for (size_t i = 0; i < 3; ++i) {
    const Bounds b = screen->childAt(i)->contentBounds();
    EXPECT_EQ(b.xMin, 0);
    EXPECT_EQ(b.yMin, 0);
    EXPECT_EQ(b.width(), 720);
    EXPECT_EQ(b.height(), 1280);
  }
  EXPECT_TRUE(
      std::holds_alternative<TextureFill>(std::static_pointer_cast<Shape>(screen->childAt(0))->fill()));
  EXPECT_EQ(screen->childAt(1)->blendMode, BlendMode::add);
  EXPECT_TRUE(
      std::holds_alternative<RadialFill>(std::static_pointer_cast<Shape>(screen->childAt(2))->fill()));

  // The logo halves meet on the centre line, as wide as the screen.
  const Bounds upper = screen->childAt(3)->contentBounds(), lower = screen->childAt(4)->contentBounds();
  EXPECT_NEAR(upper.yMax, 640, 1e-9);
  EXPECT_NEAR(lower.yMin, 640, 1e-9);
  EXPECT_NEAR(upper.width(), 720, 1e-9);
  EXPECT_NEAR(lower.width(), 720, 1e-9);

  auto face = [&](size_t layer) {
    auto g = std::static_pointer_cast<Group>(screen->childAt(layer));
    return std::static_pointer_cast<Text>(g->childAt(11))->text();
  };
  EXPECT_EQ(face(5), "WWW.KORVALUX.NET");
  EXPECT_EQ(face(6), "THE BLOG");
  EXPECT_EQ(screen->childAt(6)->rotation, -3);
  EXPECT_EQ(face(7), "© 2026 KORVALUX. ALL RIGHTS RESERVED.");

  // The bar starts at the frame's left edge plus the outline.
  const ShapePtr frame = loader_.barFrame(), bar = loader_.bar();
  EXPECT_EQ(screen->childAt(8), frame);
  EXPECT_EQ(screen->childAt(9), bar);
  EXPECT_NEAR(bar->x, frame->contentBounds().xMin + 3.6, 1e-9);
  EXPECT_NEAR(bar->y, 0.7 * 1280, 1e-9);
  EXPECT_NEAR(bar->width(), 0.79 * 720, 1e-9);
}

TEST_F(LoaderTest, WithoutATextTableTheBlogLineIsEmpty) {
  loader_.create({});
  auto g = std::static_pointer_cast<Group>(loader_.screen()->childAt(6));
  EXPECT_EQ(std::static_pointer_cast<Text>(g->childAt(11))->text(), "");
  // A second create while loading changes nothing.
  loader_.create({});
  EXPECT_EQ(engine_->stage()->numChildren(), 1u);
}

TEST_F(LoaderTest, TheBarGrowsFromTheLeftOnScreen) {
  loader_.create({});
  const Bounds f = loader_.barFrame()->contentBounds();
  const int y = int(0.7 * 1280);
  const int nearLeft = int(f.xMin + 20), nearRight = int(f.xMax - 20);
  BitmapPtr empty = engine_->capture();
  frames(21);  // the bar at 20/41
  BitmapPtr half = engine_->capture();
  ASSERT_TRUE(empty && half);
  EXPECT_NE(half->pixel(nearLeft, y), empty->pixel(nearLeft, y));
  EXPECT_EQ(half->pixel(nearRight, y), empty->pixel(nearRight, y));
  // Away from the bar nothing changes from frame to frame.
  EXPECT_EQ(half->pixel(360, 300), empty->pixel(360, 300));
}

}  // namespace
}  // namespace kx
