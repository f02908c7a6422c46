// Screen helpers: the text and number tables, tearing down and centring groups, the documents test,
// the white fades (order of completion and removal, the woosh, the music fade) and the screenshot key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// [SECTION] Pure helpers

TEST(Explode, SplitsAtPlainSeparators) {
  using V = std::vector<std::string>;
  // Empty pieces are kept, so "a||b" gives three pieces and an empty text gives one empty piece,
  // not an empty list. The search runs left to right without overlap: "a---b" at "--" cuts after
  // "a" and leaves "-b".
  const struct {
    const char *sep, *text;
    V pieces;
  } cases[] = {
      {"|", "a||b", {"a", "", "b"}},
      {"|", "abc", {"abc"}},
      {"|", "", {""}},
      {"|", "|a|", {"", "a", ""}},
      {"§", "1§TOM§2", {"1", "TOM", "2"}},  // a two-byte separator
      {".", "a.b", {"a", "b"}},             // plain text, not a pattern
      {"--", "a---b", {"a", "-b"}},
  };
  for (const auto& c : cases) {
    auto got = explode(c.sep, c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.pieces) << "\"" << c.text << "\" at \"" << c.sep << "\"";
  }
  // An empty separator gives no list at all, which a caller can tell apart from a list holding one
  // empty string.
  EXPECT_FALSE(explode("", "abc"));
}

TEST(SeparateThousands, GroupsTheLeadingDigits) {
  // Only the digits before the point are grouped, so 12345.125 becomes "12 345.125". A minus sign
  // does not count as a digit (-999 stays whole), and -0.0 must lose its sign.
  const struct {
    double value;
    const char* text;
  } numbers[] = {{1234567, "1 234 567"}, {-1234, "-1 234"},   {999, "999"},   {1234.5, "1 234.5"},
                 {1000, "1 000"},        {100, "100"},        {0, "0"},       {-0.0, "0"},
                 {1e9, "1 000 000 000"}, {123456, "123 456"}, {-999, "-999"}, {12345.125, "12 345.125"}};
  for (const auto& n : numbers) EXPECT_EQ(separateThousands(n.value), n.text) << n.value;

  // The text form groups the run of digits at the start, after at most one minus, and leaves the
  // rest alone. "1 234" has a leading run of one digit, so text that is already grouped passes
  // through unchanged.
  const struct {
    const char *in, *out;
  } texts[] = {{"1234567", "1 234 567"},    {"", ""},           {"-", "-"},          {"abc1234", "abc1234"},
               {"12345 pts", "12 345 pts"}, {"1 234", "1 234"}, {"--1234", "--1234"}};
  for (const auto& t : texts) EXPECT_EQ(separateThousands(std::string(t.in)), t.out) << t.in;
}

TEST(Round, HalvesGoUp) {
  // Halves go towards positive infinity, not away from zero: 2.5 becomes 3 but -2.5 becomes -2.
  // EXPECT_DOUBLE_EQ takes -0 and 0 as equal, so the sign of a rounded -0.4 is left open.
  const struct {
    double value;
    int decimals;
    double result;
  } cases[] = {{2.5, 0, 3},  {-2.5, 0, -2}, {2.4999, 0, 2},         {1.25, 1, 1.3},
               {-0.4, 0, 0}, {7, 0, 7},     {1234.5678, 2, 1234.57}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(kx::round(c.value, c.decimals), c.result) << c.value << " " << c.decimals;
}

TEST(ToMinSec, MinutesAndSeconds) {
  // Minutes do not roll over into hours: 6000 seconds is "100:00". Negative and NaN times both
  // show as "00:00".
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "00:00"},  {75, "01:15"}, {600, "10:00"},  {6000, "100:00"}, {59, "00:59"},
               {60, "01:00"}, {9, "00:09"},  {3599, "59:59"}, {-5, "00:00"},    {NAN, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(toMinSec(c.seconds), c.text) << c.seconds;
}

// [SECTION] Helpers on a running engine

class HelpersTest : public ::testing::Test {
 protected:
  // The globals and the sound table outlive a single test, so they are reset before the engine is
  // built on them.
  HelpersTest() {
    resetGlobals();
    resetSounds();
    // The process id and a random number keep the folders of test runs going on at the same time
    // apart.
    docs_ = fs::temp_directory_path() /
            ("kx_helpers_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
    EngineConfig config;
    config.seed = 1;
    config.device.documentsDir = docs_.string();
    config.device.launchUrls = false;
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), config);
  }
  ~HelpersTest() override {
    // The engine goes first, before the globals are reset and its documents folder is deleted.
    engine_.reset();
    resetSounds();
    resetGlobals();
    // With an error code, remove_all reports a failed deletion instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(docs_, ec);
  }

  Engine& engine() { return *engine_; }
  RecordingAudio& recorder() { return *engine_->audioRecorder(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame();
  }
  // Frames until the clock has passed `ms` from now (bounded).
  void runFor(double ms) {
    const double until = engine_->backend().clock() + ms;
    // A clock that lands exactly on the target still gets one more frame, and 1e-6 absorbs the
    // rounding of the summed frame times. The limit of 10000 frames ends the loop if the clock
    // stands still.
    for (int n = 0; n < 10000 && engine_->backend().clock() <= until + 1e-6; ++n) engine_->frame();
  }
  void loadWoosh() {
    // The part before the bar is the name to play, the part after it the file, found later as
    // snd/woosh1.ogg. A failed assert here leaves only this helper; the calling test goes on.
    setSoundList({"WOOSH1|woosh1"});
    ASSERT_TRUE(loadNextSound());
  }
  // The white covers on the stage, bottom first.
  std::vector<ShapePtr> covers() {
    std::vector<ShapePtr> out;
    // Covers are known by name alone, and the cast is unchecked, so anything on the stage called
    // "whiteCover" has to be a Shape.
    for (const auto& c : engine_->stage()->children())
      if (c->name == "whiteCover") out.push_back(std::static_pointer_cast<Shape>(c));
    return out;
  }

  fs::path docs_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(HelpersTest, OutlinedTextHasShadowOutlineAndFace) {
  // Offsets of the ten outline copies from the face. Each lies at distance 4 from it, for a text
  // size of 40, and each is turned about 97.4 degrees from the one before.
  const double expected[10][2] = {{-3.967, -0.512}, {1.015, -3.869}, {3.707, 1.502}, {-1.964, 3.485},
                                  {-3.205, -2.394}, {2.784, -2.872}, {2.492, 3.129}, {-3.422, 2.071},
                                  {-1.616, -3.659}, {3.836, -1.135}};
  GroupPtr parent = newGroup();
  GroupPtr g = createOutlinedText(parent, "HELLO", 100, 200, 40, false, Color{1, 0.7f, 0.2f, 1});
  EXPECT_EQ(g->parent(), parent.get());
  EXPECT_EQ(g->x, 100);
  EXPECT_EQ(g->y, 200);
  // Bottom to top: one shadow, ten outline copies, then the face as child 11.
  ASSERT_EQ(g->numChildren(), 12u);

  auto text = [&](size_t i) { return std::static_pointer_cast<Text>(g->childAt(i)); };
  EXPECT_EQ(text(0)->x, 16);
  EXPECT_EQ(text(0)->y, 16);
  EXPECT_DOUBLE_EQ(text(0)->alpha, 0.35);
  EXPECT_EQ(text(0)->style().color.r, 0);
  for (int i = 1; i <= 10; ++i) {
    // The table is written to three decimals, so half a unit of the last one is the tolerance.
    EXPECT_NEAR(text(i)->x, expected[i - 1][0], 5e-4) << "copy " << i;
    EXPECT_NEAR(text(i)->y, expected[i - 1][1], 5e-4) << "copy " << i;
    EXPECT_EQ(text(i)->style().color.r + text(i)->style().color.g + text(i)->style().color.b, 0)
        << "copy " << i;
  }
  EXPECT_EQ(text(11)->x, 0);
  EXPECT_FLOAT_EQ(text(11)->style().color.g, 0.7f);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(text(i)->text(), "HELLO");
    EXPECT_EQ(text(i)->style().font, Fonts::kYanoneBold);
    EXPECT_EQ(text(i)->style().size, 40);
    EXPECT_EQ(text(i)->anchorX, 0.5);
  }

  // Without the shadow, copy 0 is a plain copy in the text's colour; no colour means white.
  GroupPtr plain = createOutlinedText(nullptr, "X", 0, 0, 20, true);
  // Without a parent the group goes straight onto the stage.
  EXPECT_EQ(plain->parent(), engine().stage().get());
  auto first = std::static_pointer_cast<Text>(plain->childAt(0));
  EXPECT_EQ(first->x, 0);
  EXPECT_EQ(first->y, 0);
  EXPECT_EQ(first->alpha, 1);
  EXPECT_EQ(first->style().color.r + first->style().color.g + first->style().color.b, 3);
}

TEST_F(HelpersTest, DelGroupStopsTweensAndRemovesEverything) {
  GroupPtr g = newGroup();
  ShapePtr a = newRect(g, 0, 0, 10, 10);
  GroupPtr inner = newGroup(g);
  ShapePtr b = newRect(inner, 0, 0, 10, 10);
  bool completed = false;
  // One tween runs on a direct child and one on a nested group, so stopping only the tweens of the
  // top level would not be enough.
  transition.to(a, {.time = 100, .x = 50, .onComplete = [&] { completed = true; }});
  transition.to(inner, {.time = 100, .alpha = 0});
  delGroup(g);
  EXPECT_TRUE(g->removed());
  // The test's own pointers keep the objects alive, so they can still be asked after the group has
  // let them go.
  EXPECT_TRUE(a->removed());
  EXPECT_TRUE(b->removed());
  EXPECT_EQ(g->numChildren(), 0u);
  EXPECT_EQ(engine().transitions().countFor(a.get()), 0u);
  EXPECT_EQ(engine().transitions().countFor(inner.get()), 0u);
  // This runs past the 100 ms end of both tweens; one that was still running would set the flag.
  runFor(200);
  EXPECT_FALSE(completed);
  EXPECT_EQ(engine().stage()->numChildren(), 0u);

  GroupPtr empty = newGroup();
  delGroup(empty);
  EXPECT_TRUE(empty->removed());
  delGroup(nullptr);
}

TEST_F(HelpersTest, CenterContentCentresOnTheOrigin) {
  GroupPtr g = newGroup();
  ShapePtr a = newRect(g, 0, 0, 100, 40);
  // With the anchor at 0, x and y are the top left corner. Together the two rectangles span 0 to
  // 120 by 0 to 60, so the centre is at (60, 30) and the second one moves from x = 100 to 40.
  a->anchorX = a->anchorY = 0;
  ShapePtr b = newRect(g, 100, 40, 20, 20);
  b->anchorX = b->anchorY = 0;
  centerContent(g);
  const Bounds box = g->localBox();
  EXPECT_DOUBLE_EQ(box.xMin, -60);
  EXPECT_DOUBLE_EQ(box.xMax, 60);
  EXPECT_DOUBLE_EQ(box.yMin, -30);
  EXPECT_DOUBLE_EQ(box.yMax, 30);
  EXPECT_DOUBLE_EQ(b->x, 40);
}

TEST_F(HelpersTest, FileExistsLooksInTheDocumentsFolder) {
  // The fixture does not create this folder itself; the write relies on the engine having made it.
  std::ofstream(docs_ / "settings.dat") << "{}";
  fs::create_directories(docs_ / "folder");
  EXPECT_TRUE(fileExists("settings.dat"));
  EXPECT_FALSE(fileExists("missing.dat"));
  // A folder, a path that climbs out of the documents folder and an empty name all count as no
  // file.
  EXPECT_FALSE(fileExists("folder"));
  EXPECT_FALSE(fileExists("../settings.dat"));
  EXPECT_FALSE(fileExists(""));
}

TEST_F(HelpersTest, FadeInRunsItsCompletionAtFullWhiteBeforeTheCoverGoes) {
  loadWoosh();
  deviceW = 800;  // a wider visible area: the cover follows the metrics
  std::vector<std::string> log;
  fadeIn(300, [&] {
    auto c = covers();
    // A failed assert leaves only the lambda. The log then stays empty, and the size check after
    // the fade fails too.
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0]->alpha, 1);
    log.push_back("complete at " + std::to_string(int(engine().now())));
    fadeOut();  // the next screen's cover goes up before this one comes down
  });
  auto c = covers();
  ASSERT_EQ(c.size(), 1u);
  // The cover must be the topmost child, or parts of the screen would stay visible through the
  // fade.
  EXPECT_EQ(c[0], engine().stage()->children().back());
  EXPECT_EQ(c[0]->blendMode, BlendMode::add);
  EXPECT_EQ(c[0]->width(), 800);
  EXPECT_EQ(c[0]->height(), 1280);
  EXPECT_EQ(c[0]->contentBounds().xMin, 0);
  EXPECT_EQ(c[0]->contentBounds().yMin, 0);
  EXPECT_EQ(c[0]->alpha, 0);

  // The woosh starts with the call itself, before a frame has run.
  ASSERT_EQ(recorder().plays().size(), 1u);
  EXPECT_NE(recorder().plays()[0].path.find("snd/woosh1.ogg"), std::string::npos);

  // Still short of the 300 ms, so the completion must not have run; the next 100 ms take the clock
  // past the end.
  runFor(250);
  EXPECT_TRUE(log.empty());
  runFor(100);
  EXPECT_EQ(log.size(), 1u);
  // Only the fadeOut's cover is left, fully white, fading towards the new screen.
  c = covers();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_GT(c[0]->alpha, 0.9);
  runFor(800);
  EXPECT_TRUE(covers().empty());
}

TEST_F(HelpersTest, TwoQuickFadeInsBothComplete) {
  loadWoosh();
  int done = 0;
  fadeIn(300, [&] { ++done; });
  // Two frames put the second call in the middle of the first fade.
  frames(2);
  fadeIn(300, [&] { ++done; });
  auto c = covers();
  // Each call puts up its own cover; the second neither reuses nor cancels the first, so both
  // completions stay due.
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1], engine().stage()->children().back());
  runFor(400);
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(covers().empty());
}

TEST_F(HelpersTest, FadeInFadesTheMusicOut) {
  recorder().reserveChannels(1);
  SoundHandle music = recorder().loadStream(engine().resourcePath("snd/title.ogg"));
  ASSERT_TRUE(music);
  // The music loops without end, so if it stops later, the fade stopped it and not the end of the
  // file.
  ASSERT_EQ(recorder().play(music, {.channel = 1, .loops = -1}), 1);
  fadeIn(600);
  runFor(300);
  EXPECT_TRUE(recorder().isPlaying(1));
  // Halfway through the fade; the loose bound leaves room for the clock moving in whole frames.
  EXPECT_LT(recorder().level(1), 0.6);
  runFor(400);
  EXPECT_FALSE(recorder().isPlaying(1));
  // The woosh was never loaded here: the music was the only play.
  EXPECT_EQ(recorder().plays().size(), 1u);
}

TEST_F(HelpersTest, FadeOutStartsAtItsAlphaAndGoes) {
  fadeOut(250, 0.5);
  auto c = covers();
  ASSERT_EQ(c.size(), 1u);
  // The starting alpha is in place before the first frame, so the new screen does not flash up
  // uncovered.
  EXPECT_EQ(c[0]->alpha, 0.5);
  runFor(100);
  EXPECT_LT(c[0]->alpha, 0.5);
  EXPECT_GT(c[0]->alpha, 0);
  runFor(200);
  EXPECT_TRUE(c[0]->removed());
  EXPECT_TRUE(covers().empty());
}

// [SECTION] Screenshot key

class ScreenshotTest : public HelpersTest {
 protected:
  void key(const std::string& name, KeyPhase phase) {
    // An event waits in the backend until a frame delivers it, hence the one frame that follows.
    // The cast holds because the fixture builds its engine on the headless backend.
    static_cast<HeadlessBackend&>(engine().backend()).push(KeyEvent{name, phase});
    frames(1);
  }
  std::vector<std::string> pngs() {
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(docs_))
      if (f.path().extension() == ".png") out.push_back(f.path().filename().string());
    return out;
  }
};

TEST_F(ScreenshotTest, ReleasingPOnTheDesktopSavesTheScreen) {
  platform = "Win";
  lang = "de";
  installScreenshotKey();
  // The rectangle covers the whole 720 by 1280 screen, so a pixel read from the saved picture has
  // a known colour.
  ShapePtr red = newRect(nullptr, 360, 640, 720, 1280);
  red->setFillColor({1, 0, 0, 1});
  frames(3);

  key("p", KeyPhase::down);
  // Pressing the key does nothing yet: the red rectangle is still alone on the stage.
  EXPECT_EQ(engine().stage()->numChildren(), 1u);
  key("p", KeyPhase::up);
  // The capture is shown at the centre until it is saved.
  ASSERT_EQ(engine().stage()->numChildren(), 2u);
  auto shown = engine().stage()->children().back();
  EXPECT_EQ(shown->kind(), DisplayObject::Kind::image);
  EXPECT_EQ(shown->x, centerX);
  EXPECT_EQ(shown->y, centerY);
  EXPECT_TRUE(pngs().empty());

  runFor(110);
  EXPECT_TRUE(shown->removed());
  const auto files = pngs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("de_720x1280_", 0), 0u) << files[0];
  // The name is the language, the size, a number and the extension. "de_720x1280_" has 12
  // characters and ".png" has 4, so what is left between them must be digits only.
  const std::string ms = files[0].substr(12, files[0].size() - 12 - 4);
  EXPECT_FALSE(ms.empty());
  EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << files[0];

  BitmapPtr saved = Bitmap::load((docs_ / files[0]).string());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 720);
  EXPECT_EQ(saved->height(), 1280);
  // Opaque red; the arguments are alpha, red, green, blue.
  EXPECT_EQ(saved->pixel(10, 10), packArgb(255, 255, 0, 0));
}

TEST_F(ScreenshotTest, OtherPlatformsHaveNoScreenshotKey) {
  platform = "Android";
  installScreenshotKey();
  key("p", KeyPhase::up);
  runFor(200);
  EXPECT_EQ(engine().stage()->numChildren(), 0u);
  EXPECT_TRUE(pngs().empty());
}

}  // namespace
}  // namespace kx
