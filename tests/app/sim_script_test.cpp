// The sim's script runner: a line it cannot read completely stops the script with the line number and
// the problem; a batch's inputs arrive in one frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

struct Outcome {
  bool ok = false;
  std::string error;
  long long frames = -1;
};

Outcome runScript(ScriptRunner& sim, const std::string& text) {
  std::istringstream in(text);
  Outcome o;
  o.ok = sim.run(in, "t.sim");
  o.error = sim.error();
  o.frames = sim.engine() ? sim.engine()->frameCount() : -1;
  return o;
}

Outcome runScript(const std::string& text) {
  ScriptRunner sim;
  return runScript(sim, text);
}

// [SECTION] Refused lines

TEST(SimScript, RefusesWhatItCannotReadWithLineAndProblem) {
  const struct {
    const char* script;
    int line;
    const char* says;
  } cases[] = {
      // Commands and names.
      {"jump 3", 1, "unknown command \"jump\""},
      {"frames 1\n\n# a comment\nkey Bogus", 4, "\"Bogus\" is no key name"},
      {"key back", 1, "\"back\" is no key name"},
      {"key", 1, "missing NAME"},
      {"key-up Nope Nope", 1, "\"Nope Nope\" is no key name"},
      {"expect /game/nope == 1", 1, "/game/nope is not in the state"},
      {"expect clock == 0", 1, "bad pointer"},
      {"expect /clock ~ 0", 1, "unknown comparison \"~\""},
      {"expect /clock == zero", 1, "not JSON"},
      {"expect /clock <", 1, "missing VALUE"},
      {"expect /clock < \"a\"", 1, "compares numbers only"},
      {"painter gpu", 1, "sdl or cpu"},
      {"scene menu", 1, "app or demo"},
      {"lang 12", 1, "not a language code"},
      {"touch sideways 1 2", 1, "down, move or up"},
      {"shot picture.jpg", 1, "FILE.png"},
      {"dump state.txt", 1, "FILE.json"},
      // Numbers: malformed, out of range, missing, one too many.
      {"frames 3x", 1, "N \"3x\" is not a whole number"},
      {"frames 2.5", 1, "not a whole number"},
      {"frames -1", 1, "N -1 is out of range"},
      {"frames 99999999999999999999", 1, "out of range"},
      {"frames 1 2", 1, "unexpected \"2\" (frames N)"},
      {"frames", 1, "missing N (frames N)"},
      {"wait -5", 1, "MS -5 is out of range"},
      {"wait soon", 1, "\"soon\" is not a number"},
      {"wait nan", 1, "not a number"},
      {"tap 10 abc", 1, "Y \"abc\" is not a number"},
      {"tap 10", 1, "missing Y"},
      {"tap 10 99999", 1, "Y 99999 is out of range"},
      {"touch down -1 5", 1, "X -1 is out of range"},
      {"seed 1.5", 1, "not a whole number"},
      {"seed -3", 1, "out of range"},
      {"size 100 1280", 1, "W 100 is out of range"},
      {"size 720 1280 4", 1, "unexpected \"4\""},
      {"expect-pixel 10 10 0 0 256", 1, "B 256 is out of range"},
      {"expect-pixel 10 10 0 0 0 8 9", 1, "unexpected \"9\""},
      {"expect-pixel 720 10 0 0 0", 1, "X 720 is out of range"},
      {"type", 1, "missing TEXT"},
      // Batches: only inputs inside, one at a time, closed by the end of the script.
      {"batch\nkey Left\nframes 1\nend", 3, "advances time"},
      {"batch\nwait 100\nend", 2, "advances time"},
      {"batch\nseed 2\nend", 2, "restarts the app"},
      {"batch\nexpect /clock == 0\nend", 2, "not inside a batch"},
      {"batch\nbatch", 2, "open already (since line 1)"},
      {"batch 2", 1, "unexpected \"2\""},
      {"end", 1, "no batch is open"},
  };
  for (const auto& c : cases) {
    // What follows the bad line must not run.
    const Outcome o = runScript(std::string(c.script) + "\nframes 1000\n");
    EXPECT_FALSE(o.ok) << c.script;
    const std::string at = "t.sim:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(o.error.rfind(at, 0), 0u) << c.script << " -> " << o.error;
    EXPECT_NE(o.error.find(c.says), std::string::npos) << c.script << " -> " << o.error;
    EXPECT_LT(o.frames, 1000) << c.script;
  }

  // A batch left open is reported at the line that opened it, and its inputs never arrive.
  const Outcome open = runScript("frames 1\nbatch\nkey Left\n\n# no end\n");
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.error, "t.sim:2: batch: not closed by end");
  EXPECT_EQ(open.frames, 1);
}

TEST(SimScript, ARefusedSettingLeavesTheSettingsAsTheyWere) {
  ScriptRunner sim;
  ASSERT_TRUE(runScript(sim, "size 800 1400\nframes 1\n").ok);
  EXPECT_FALSE(runScript(sim, "size 800 100\n").ok);
  // The next restart still uses the last good size.
  const Outcome o = runScript(sim, "seed 2\nframes 1\n");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(sim.engine()->visibleWidth(), 800);
  EXPECT_EQ(sim.engine()->visibleHeight(), 1400);
}

// [SECTION] Scripts that pass

TEST(SimScript, AGoodScriptPasses) {
  char pattern[] = "/tmp/kx-sim-script-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string script =
      "# every kind of step once\r\n"
      "\n"
      "  frames 2\n"
      "seed 5\n"
      "lang de_DE\n"
      "size 720 1280\n"
      "platform Win\n"
      "wait 100.5\n"
      "frames 0\n"
      "key space\n"
      "key SPACE\n"
      "key Keypad   Enter\n"
      "key-down a\n"
      "key-up A\n"
      "touch down 0 0\n"
      "touch move 720 1280\n"
      "touch up 720 1280\n"
      "tap 360 640\n"
      "type two  words\n"
      "batch\n"
      "tap 10 10\n"
      "key Left\n"
      "end\n"
      "batch\n"
      "end\n"
      "expect /globals/lang == \"de\"\n"
      "expect /frame > 10\n"
      "expect /visible/width <= 720\n"
      "expect-pixel 0 0 0 0 0 255\n"
      "dump " +
      (dir / "state.json").string() + "\n";
  const Outcome o = runScript(script);
  EXPECT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "state.json"));
  std::filesystem::remove_all(dir);
}

TEST(SimScript, KeyNamesAreSdlsReadTheWayTheWindowNamesThem) {
  const struct {
    const char* sdl;
    const char* engine;
  } cases[] = {
      {"Space", "space"},
      {"space", "space"},
      {"LEFT", "left"},
      {"Right", "right"},
      {"Up", "up"},
      {"Down", "down"},
      {"Escape", "back"},
      {"AC Back", "back"},
      {"Return", "return"},
      {"Backspace", "backspace"},
      {"Keypad Enter", "keypad enter"},
      {"M", "m"},
      {"p", "p"},
      {"1", "1"},
      // The engine's own names are not SDL's.
      {"back", ""},
      {"Bogus", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engineKeyNameOf(c.sdl), c.engine) << c.sdl;
}

// [SECTION] Batches

struct Heard {
  std::string key;
  KeyPhase phase;
  long long frame;
};

TEST(SimScript, ABatchDeliversItsInputsInOneFrame) {
  ScriptRunner sim;
  std::string error;
  ASSERT_TRUE(sim.step("frames 1", error)) << error;
  std::vector<Heard> heard;
  Engine& engine = *sim.engine();
  engine.input().addKeyListener([&](const KeyEvent& e) {
    heard.push_back({e.keyName, e.phase, engine.frameCount()});
    return false;
  });

  // Outside a batch each key is a frame of its own.
  for (const char* line : {"key Left", "key Right"}) ASSERT_TRUE(sim.step(line, error)) << error;
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].frame, 1);
  EXPECT_EQ(heard[2].frame, 2);

  // Inside one nothing runs until `end`, and then everything arrives in that one frame, in order.
  heard.clear();
  const long long before = engine.frameCount();
  for (const char* line : {"batch", "key Left", "key-down M", "key-up m", "key Return"}) {
    ASSERT_TRUE(sim.step(line, error)) << line << ": " << error;
    EXPECT_EQ(engine.frameCount(), before) << line;
  }
  EXPECT_TRUE(heard.empty());
  ASSERT_TRUE(sim.step("end", error)) << error;
  EXPECT_EQ(engine.frameCount(), before + 1);
  const std::vector<std::pair<std::string, KeyPhase>> expected = {
      {"left", KeyPhase::down}, {"left", KeyPhase::up},     {"m", KeyPhase::down},
      {"m", KeyPhase::up},      {"return", KeyPhase::down}, {"return", KeyPhase::up}};
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(heard[i].key, expected[i].first) << i;
    EXPECT_EQ(heard[i].phase, expected[i].second) << i;
    EXPECT_EQ(heard[i].frame, before) << i;
  }
}

// Two steps a frame apart both act; in one frame the game carries out only the last.
TEST(SimScript, BatchedKeysMeetInOneGameFrame) {
  const Outcome o = runScript(
      "seed 11\nwait 4200\ntap BUT_NEWGAME\nwait 800\ntap BUT_DIFFISTART\n"
      // Both pages of the instructions away by the back key.
      "wait 1300\nkey escape\nwait 1100\nkey escape\nwait 2650\n"
      "game-set fallInterval 1e12\nbrick 1\n"
      "expect /game/Brick/c == 4\n"
      "key Left\nkey Right\nkey Right\n"
      "expect /game/Brick/c == 5\n"
      "batch\nkey Left\nkey Left\nkey Right\nend\n"
      "expect /game/Brick/c == 6\n"
      "batch\nkey Right\ntap 360 700\nend\n"
      "expect /game/Brick/c == 6\n"
      "expect /game/Brick/rs == [-1, 0, 1, 2]\n");
  EXPECT_TRUE(o.ok) << o.error;
}

}  // namespace
}  // namespace kx::sim
