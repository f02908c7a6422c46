// The app sent away (the window minimised or its focus lost): a running game pauses, and nothing
// keeps looping from it, neither the music nor the UFO's hum; coming back leaves it paused.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "game/game.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

constexpr int kMusicChannel = 1, kUfoChannel = 2;

bool run(ScriptRunner& sim, const std::string& line) {
  std::string e;
  return sim.step(line, e);
}

void send(ScriptRunner& sim, SystemEventType type) {
  static_cast<HeadlessBackend&>(sim.engine()->backend()).push(SystemEvent{type});
  ASSERT_TRUE(run(sim, "wait 100"));
}

TEST(Suspend, PausesARunningGameAndSilencesItsLoops) {
  ScriptRunner sim;
  ASSERT_TRUE(run(sim, "wait 4200"));
  Options.hideInstructions = true;
  for (const char* line : {"tap BUT_NEWGAME", "wait 800", "tap BUT_DIFFISTART", "wait 2900", "game-set fallInterval 1e12"})
    ASSERT_TRUE(run(sim, line)) << line;
  ASSERT_TRUE(Game && Game->gameState == "GAME");
  Game->ufoIn();
  ASSERT_TRUE(run(sim, "wait 100"));
  Audio& audio = sim.engine()->audio();
  ASSERT_TRUE(audio.isPlaying(kUfoChannel));
  ASSERT_TRUE(audio.isPlaying(kMusicChannel));

  send(sim, SystemEventType::suspend);
  EXPECT_TRUE(Game->paused);
  EXPECT_FALSE(audio.isPlaying(kMusicChannel));
  EXPECT_FALSE(audio.isPlaying(kUfoChannel));

  send(sim, SystemEventType::resume);
  EXPECT_TRUE(Game->paused);
  EXPECT_FALSE(audio.isPlaying(kMusicChannel));
  EXPECT_FALSE(audio.isPlaying(kUfoChannel));
  // The back key resumes.
  ASSERT_TRUE(run(sim, "key escape"));
  ASSERT_TRUE(run(sim, "wait 100"));
  EXPECT_FALSE(Game->paused);
}

}  // namespace
}  // namespace kx::sim
