// The window's remembered place: what the file accepts, and that the window backend reopens where
// the last run left it and keeps the whole-screen switch (F11, Alt+Enter) for the next run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/backend.h"
#include "engine/json_file.h"
#include "engine/window_state.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(WindowStateTest, RoundTripsThroughJson) {
  const WindowState s{-20, 35, 400, 711, true};
  const auto back = windowStateFromJson(windowStateToJson(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 35);
  EXPECT_EQ(back->width, 400);
  EXPECT_EQ(back->height, 711);
  EXPECT_TRUE(back->fullscreen);
}

TEST(WindowStateTest, RefusesWhatIsNotAWindow) {
  const std::vector<const char*> bad = {
      R"([1, 2, 3])",
      R"({"x": 0, "y": 0, "width": 400, "height": 700})",                          // no mode
      R"({"x": 0, "y": 0, "width": 400, "fullscreen": false})",                     // no height
      R"({"x": 0, "y": 0, "width": 40, "height": 700, "fullscreen": false})",       // too narrow
      R"({"x": 0, "y": 0, "width": 400, "height": 99999, "fullscreen": false})",    // absurd
      R"({"x": 0.5, "y": 0, "width": 400, "height": 700, "fullscreen": false})",    // not whole
      R"({"x": "0", "y": 0, "width": 400, "height": 700, "fullscreen": false})",    // text
      R"({"x": 0, "y": 0, "width": 400, "height": 700, "fullscreen": 1})",          // not a flag
  };
  for (const char* text : bad) EXPECT_FALSE(windowStateFromJson(json::parse(text))) << text;
}

TEST(WindowStateTest, ItsNameIsClaimedAgainstDownloads) {
  std::string pattern = (fs::temp_directory_path() / "kx-window-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  Device device(DeviceOptions{.documentsDir = pattern});
  device.claimDocuments(windowStateDocumentNames());
  EXPECT_EQ(device.downloadPath(kWindowStateFile), "");
  EXPECT_NE(device.downloadPath("news.png"), "");
  fs::remove_all(pattern);
}

// The real window backend, on SDL's window-less video driver.
class WindowBackendStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KORVALUX_PRESENT", "cpu", 1);
    std::string pattern = (fs::temp_directory_path() / "kx-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    config.device.documentsDir = dir;
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  }
  void TearDown() override {
    SDL_Quit();
    fs::remove_all(dir);
    unsetenv("KORVALUX_PRESENT");
  }
  std::string file() const { return dir + "/" + kWindowStateFile; }
  static void pushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event ev{};
      ev.type = type;
      ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      ev.key.keysym.sym = key;
      ev.key.keysym.mod = mod;
      SDL_PushEvent(&ev);
    }
  }
  // Keys that came through to the game.
  static std::vector<std::string> keysPassed(Backend& b) {
    std::vector<RawEvent> out;
    b.pollEvents(out);
    std::vector<std::string> keys;
    for (const auto& e : out)
      if (const auto* k = std::get_if<KeyEvent>(&e)) keys.push_back(k->keyName);
    return keys;
  }
  std::string dir;
  EngineConfig config;
};

TEST_F(WindowBackendStateTest, ReopensWhereItWasAndKeepsTheWholeScreenSwitch) {
  ASSERT_TRUE(writeWindowState(file(), WindowState{40, 50, 300, 520, false}));
  {
    auto backend = makeWindowBackend();
    ASSERT_TRUE(backend->open(config));
    pushKey(SDLK_F11);
    EXPECT_TRUE(keysPassed(*backend).empty());
  }
  auto s = readWindowState(file());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->fullscreen);
  // The windowed place is what the window had before it filled the screen.
  EXPECT_EQ(s->x, 40);
  EXPECT_EQ(s->y, 50);
  EXPECT_EQ(s->width, 300);
  EXPECT_EQ(s->height, 520);

  // Reopened on the whole screen; Alt+Enter goes back to the window, a plain Enter reaches the game.
  {
    auto backend = makeWindowBackend();
    ASSERT_TRUE(backend->open(config));
    pushKey(SDLK_RETURN, KMOD_LALT);
    pushKey(SDLK_RETURN);
    EXPECT_EQ(keysPassed(*backend), (std::vector<std::string>{"return", "return"}));
  }
  s = readWindowState(file());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->fullscreen);
  EXPECT_EQ(s->width, 300);
}

TEST_F(WindowBackendStateTest, AnUnreadableFileOpensTheDefaultWindow) {
  {
    std::ofstream(file()) << "{\"x\": ";
  }
  {
    auto backend = makeWindowBackend();
    ASSERT_TRUE(backend->open(config));
  }
  // Written whole again when the window closes.
  const auto s = readWindowState(file());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->fullscreen);
}

}  // namespace
}  // namespace kx
