// The game's music: one track per stage on channel 1, and mute for the rest of a game.
#include <string>
#include <vector>

#include "core/sounds.h"
#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

class MusicTest : public GameFixture {
 protected:
  // The music files started on channel 1 since the game began, by track file name.
  std::vector<std::string> tracks() const {
    std::vector<std::string> out;
    for (const PlayRecord& p : engine_->audioRecorder()->plays()) {
      const size_t at = p.path.rfind("snd/track_");
      if (at != std::string::npos && p.channel == 1) out.push_back(p.path.substr(at + 4));
    }
    return out;
  }
  // The last start of music on channel 1.
  PlayRecord lastMusic() const {
    const auto& plays = engine_->audioRecorder()->plays();
    for (auto it = plays.rbegin(); it != plays.rend(); ++it)
      if (it->channel == 1) return *it;
    return {};
  }
  Audio& audio() { return engine_->audio(); }
};

TEST_F(MusicTest, TracksFollowTheStagesRoundAndRound) {
  startGame();
  // Play started with track 1, looping on channel 1 at the music volume.
  ASSERT_EQ(tracks(), std::vector<std::string>{"track_1.ogg"});
  EXPECT_EQ(lastMusic().channel, 1);
  EXPECT_EQ(lastMusic().loops, -1);
  EXPECT_DOUBLE_EQ(audio().volume(1), 0.7);
  for (int stage = 2; stage <= 6; ++stage) Game->nextTrack();
  EXPECT_EQ(tracks(), (std::vector<std::string>{"track_1.ogg", "track_2.ogg", "track_3.ogg", "track_4.ogg",
                                                 "track_1.ogg", "track_2.ogg"}));
  EXPECT_EQ(Game->currTrack, 2);
  // Keep restarts the current one.
  Game->nextTrack(true);
  EXPECT_EQ(tracks().back(), "track_2.ogg");
  EXPECT_EQ(Game->currTrack, 2);
}

TEST_F(MusicTest, StageUpsSwitchTheTrack) {
  startGame();
  for (int i = 0; i < 4; ++i) Game->stageUp();
  EXPECT_EQ(Game->level, 5);
  EXPECT_EQ(tracks().back(), "track_1.ogg");
  EXPECT_EQ(Game->currTrack, 1);
}

TEST_F(MusicTest, StopMusicStopsChannelOneAndReleasesTheStream) {
  startGame();
  const SoundHandle stream = Game->Music;
  ASSERT_TRUE(audio().isLoaded(stream));
  ASSERT_TRUE(audio().isPlaying(1));
  Game->stopMusic();
  EXPECT_FALSE(audio().isPlaying(1));
  EXPECT_FALSE(audio().isLoaded(stream));
  EXPECT_FALSE(Game->Music);
  // Once more is harmless.
  Game->stopMusic();
  // Every new track releases the one before.
  Game->nextTrack();
  const SoundHandle second = Game->Music;
  Game->nextTrack();
  EXPECT_FALSE(audio().isLoaded(second));
}

TEST_F(MusicTest, MuteSilencesMusicAndNewEffectsUntilUnmuted) {
  startGame();
  frames(35);
  key("m");
  frames(1);
  ASSERT_TRUE(muted);
  EXPECT_DOUBLE_EQ(audio().volume(1), 0);
  EXPECT_TRUE(audio().isPlaying(1)) << "muted music keeps playing";
  EXPECT_EQ(Game->ButMute->name, "key-unmute");
  // The new picture is the button: in the list, where the old one was, at its place and size.
  ASSERT_EQ(Game->Buttons[5].key, "mute");
  EXPECT_EQ(Game->Buttons[5].image, Game->ButMute);
  EXPECT_FALSE(Game->ButMute->removed());
  EXPECT_DOUBLE_EQ(Game->ButMute->width(), 105);

  // New effects are not heard.
  const size_t before = engine_->audioRecorder()->plays().size();
  playSound("BRICKMOVE");
  frames(1);
  EXPECT_EQ(engine_->audioRecorder()->plays().size(), before);

  // A stage-up while muted starts the next track silently.
  Game->nextTrack();
  EXPECT_EQ(tracks().back(), "track_2.ogg");
  EXPECT_DOUBLE_EQ(lastMusic().volume, 0);

  // Unmuting by the button brings it up to the music volume.
  const ImagePtr mute = Game->ButMute;
  touch(TouchPhase::began, mute->x, mute->y);
  frames(1);
  touch(TouchPhase::ended, mute->x, mute->y);
  frames(1);
  EXPECT_FALSE(muted);
  EXPECT_DOUBLE_EQ(audio().volume(1), 0.7);
  EXPECT_EQ(Game->ButMute->name, "key-mute");
  // The press feedback ended on the new picture.
  frames(6);
  EXPECT_DOUBLE_EQ(Game->ButMute->xScale, 1);

  Game->toggleMute(true);
  Game->toggleMute(true);
  EXPECT_TRUE(muted) << "a forced mute only mutes";
}

TEST_F(MusicTest, MuteWorksOnlyDuringPlay) {
  startGame(1, false);
  key("m");
  frames(1);
  for (int i = 0; i < 90 && Game->gameState != "GAME"; ++i) frames(1);
  ASSERT_EQ(Game->gameState, "GAME");
  EXPECT_FALSE(muted) << "the get-ready phase drops the press";
  pauseKey();
  frames(1);
  ASSERT_TRUE(Game->paused);
  key("m");
  frames(1);
  EXPECT_FALSE(muted) << "paused";
}

TEST_F(MusicTest, ZeroMusicVolumeStillPlaysAndIsNotMute) {
  startGame(1, true, [](OptionsRecord& o) { o.musicVolume = 0; });
  EXPECT_TRUE(audio().isPlaying(1));
  EXPECT_DOUBLE_EQ(audio().volume(1), 0);
  EXPECT_FALSE(muted);
  Game->toggleMute();
  Game->toggleMute();
  EXPECT_FALSE(muted);
  EXPECT_DOUBLE_EQ(audio().volume(1), 0);
}

TEST_F(MusicTest, AfterAMutedGameTheTitleAndTheNextGameAreHeard) {
  startGame();
  Game->toggleMute();
  ASSERT_TRUE(muted);
  Game->gameOver();
  // QUIT of the ranking window, at full white.
  frames(10);
  Game->cleanUp(false);
  frames(30);
  ASSERT_FALSE(Game->GrpScreen);
  EXPECT_FALSE(muted);
  EXPECT_DOUBLE_EQ(audio().volume(1), 0.7);
  EXPECT_TRUE(audio().isPlaying(1));
  EXPECT_NE(lastMusic().path.find("title"), std::string::npos);

  // And a muted game that restarts straight away.
  startGame();
  Game->toggleMute();
  Game->cleanUp(true);
  EXPECT_FALSE(muted);
  for (int i = 0; i < 90 && Game->gameState != "GAME"; ++i) frames(1);
  EXPECT_EQ(tracks().back(), "track_1.ogg");
  EXPECT_DOUBLE_EQ(lastMusic().volume, 0.7);
}

}  // namespace
}  // namespace kx::testing
