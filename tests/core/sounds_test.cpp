// The sound registry: the list and its files, loading one entry per call, and playSound's rules on the
// headless recorder — delay with the decision at the due time, caps, mute, no free channel, the effects
// volume and the playing counts going back to 0 when plays end; music entries that stream rather than
// load whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "core/globals.h"
#include "core/sounds.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class SoundsTest : public ::testing::Test {
 protected:
  SoundsTest() {
    resetGlobals();
    resetSounds();
    EngineConfig config;
    config.seed = 1;
    config.device.documentsDir = (fs::temp_directory_path() / ("kx_sounds_" + std::to_string(::getpid()) +
                                                               "_" + std::to_string(std::random_device{}())))
                                     .string();
    config.device.launchUrls = false;
    docs_ = config.device.documentsDir;
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), config);
  }
  ~SoundsTest() override {
    engine_.reset();
    resetSounds();
    resetGlobals();
    std::error_code ec;
    fs::remove_all(docs_, ec);
  }

  RecordingAudio& rec() { return *engine_->audioRecorder(); }
  size_t plays() const { return engine_->audioRecorder()->plays().size(); }
  void runFor(double ms) {
    const double until = engine_->backend().clock() + ms;
    for (int n = 0; n < 10000 && engine_->backend().clock() <= until + 1e-6; ++n) engine_->frame();
  }
  // Loads the listed entries of the default list.
  void load(std::vector<std::string> list) {
    setSoundList(std::move(list));
    while (loadNextSound()) {
    }
  }
  // Milliseconds of the last play's sound (0 before any play).
  double lastDuration() { return plays() ? rec().duration(rec().plays().back().sound) : 0; }

  std::string docs_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(SoundsTest, TheListNamesEveryGeneratedSoundOnce) {
  const auto& list = defaultSoundList();
  ASSERT_EQ(list.size(), 39u);
  EXPECT_EQ(list.front(), "TICK|tick");
  EXPECT_EQ(list[14], "PRESS|press");
  EXPECT_EQ(list[24], "BAM|doors_bam");
  EXPECT_EQ(list[33], "TIME_OUT|time_out");
  EXPECT_EQ(list.back(), "TRACK4|track_4");
  std::set<std::string> ids;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& entry = list[i];
    const size_t bar = entry.find('|');
    ASSERT_NE(bar, std::string::npos) << entry;
    EXPECT_TRUE(ids.insert(entry.substr(0, bar)).second) << "twice: " << entry;
    // The title's music and the four tracks close the list.
    EXPECT_EQ(isMusic(entry.substr(0, bar)), i >= 34) << entry;
    EXPECT_TRUE(fs::exists(engine_->resourcePath("snd/" + entry.substr(bar + 1) + ".ogg"))) << entry;
  }
}

TEST_F(SoundsTest, LoadsOneEntryPerCallUntilTheListEnds) {
  setSoundList({"PRESS|press", "BROKEN", "GONE|no_such_file", "TICK|tick"});
  EXPECT_EQ(soundListSize(), 4u);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(loadNextSound()) << i;
    EXPECT_EQ(soundsLoaded(), i);
  }
  EXPECT_FALSE(loadNextSound());
  EXPECT_FALSE(loadNextSound());
  EXPECT_EQ(soundsLoaded(), 6);

  playSound("PRESS");
  playSound("TICK");
  ASSERT_EQ(plays(), 2u);
  EXPECT_NE(rec().plays()[0].path.find("snd/press.ogg"), std::string::npos);
  // A malformed entry, a missing file and an unknown name play nothing and break nothing.
  playSound("BROKEN");
  playSound("GONE");
  playSound("NOPE");
  EXPECT_EQ(plays(), 2u);
  EXPECT_EQ(soundsPlaying("GONE"), 0);
  EXPECT_EQ(soundsPlaying("NOPE"), 0);
}

TEST_F(SoundsTest, MusicEntriesStreamOnChannelOneOnlyWhileItIsSilent) {
  load({"PRESS|press", "TITLE|title", "TRACK1|track_1", "TRACK2|no_such_file"});
  EXPECT_EQ(soundsLoaded(), 5);
  // Only the effect is held in memory; the music files were opened and closed again.
  const size_t press = rec().decodedBytes();
  EXPECT_GT(press, 0u);
  rec().reserveChannels(1);
  Options.musicVolume = 0.6;
  Options.fxVolume = 0.3;

  playSound("TITLE");
  ASSERT_EQ(plays(), 1u);
  const PlayRecord title = rec().plays().back();
  EXPECT_EQ(title.channel, 1);
  EXPECT_EQ(title.loops, 0);
  EXPECT_DOUBLE_EQ(title.volume, 0.6);
  EXPECT_NE(title.path.find("snd/title.ogg"), std::string::npos);
  EXPECT_EQ(soundsPlaying("TITLE"), 1);
  EXPECT_EQ(rec().decodedBytes(), press) << "a stream holds no samples";

  // The music channel is busy: a track asked for now is dropped, and effects still play beside it.
  playSound("TRACK1");
  playSound("PRESS");
  ASSERT_EQ(plays(), 2u);
  EXPECT_GT(rec().plays().back().channel, 1);
  EXPECT_TRUE(rec().isPlaying(1));

  // However the play ends, its stream goes with it.
  rec().stop(1);
  runFor(50);
  EXPECT_EQ(soundsPlaying("TITLE"), 0);
  EXPECT_FALSE(rec().isLoaded(title.sound));
  playSound("TRACK1");
  ASSERT_EQ(plays(), 3u);
  EXPECT_NE(rec().plays().back().path.find("snd/track_1.ogg"), std::string::npos);
  EXPECT_EQ(soundsPlaying("TRACK1"), 1);

  // Other music on channel 1 ends the entry's play too.
  const SoundHandle other = rec().loadStream(engine_->resourcePath("snd/track_2.ogg"));
  const SoundHandle track1 = rec().plays().back().sound;
  rec().play(other, {.channel = 1, .loops = -1});
  runFor(50);
  EXPECT_EQ(soundsPlaying("TRACK1"), 0);
  EXPECT_FALSE(rec().isLoaded(track1));
  rec().freeSound(other);
  runFor(50);

  // A music file that could not be opened, or mute, plays nothing.
  rec().clearPlays();
  playSound("TRACK2");
  muted = true;
  playSound("TITLE");
  EXPECT_EQ(plays(), 0u);
  EXPECT_EQ(rec().decodedBytes(), press);
}

TEST_F(SoundsTest, PlaysOnAFreeEffectsChannelAtTheEffectsVolume) {
  load({"PRESS|press"});
  rec().reserveChannels(2);  // music, and the UFO's loop
  for (double volume : {0.4, 0.0}) {
    Options.fxVolume = volume;
    playSound("PRESS");
    ASSERT_EQ(plays(), volume > 0 ? 1u : 2u);
    const PlayRecord& p = rec().plays().back();
    EXPECT_GT(p.channel, 2);
    EXPECT_EQ(p.volume, volume);
    EXPECT_EQ(p.loops, 0);
  }
  // A volume of 0 still starts and counts the sound.
  EXPECT_EQ(plays(), 2u);
  EXPECT_EQ(soundsPlaying("PRESS"), 2);
  runFor(lastDuration() + 100);
  EXPECT_EQ(soundsPlaying("PRESS"), 0);
}

TEST_F(SoundsTest, CapsCountCopiesPlayingNow) {
  load({"WOOSH4|woosh4", "EXPLODE1|explode1"});
  playSound("WOOSH4", 0, 1);
  playSound("WOOSH4", 0, 1);
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(soundsPlaying("WOOSH4"), 1);
  const double woosh = lastDuration();

  for (int i = 0; i < 7; ++i) playSound("EXPLODE1", 0, 5);
  EXPECT_EQ(plays(), 6u);
  EXPECT_EQ(soundsPlaying("EXPLODE1"), 5);
  // Without a cap there is no limit.
  playSound("EXPLODE1");
  EXPECT_EQ(soundsPlaying("EXPLODE1"), 6);

  // Once the first woosh has ended, the next one plays.
  runFor(woosh + 50);
  EXPECT_EQ(soundsPlaying("WOOSH4"), 0);
  playSound("WOOSH4", 0, 1);
  EXPECT_EQ(soundsPlaying("WOOSH4"), 1);
  runFor(5000);
  EXPECT_EQ(soundsPlaying("WOOSH4"), 0);
  EXPECT_EQ(soundsPlaying("EXPLODE1"), 0);
}

TEST_F(SoundsTest, WithoutAFreeChannelTheSoundIsDropped) {
  load({"PRESS|press"});
  rec().reserveChannels(31);
  playSound("PRESS");
  ASSERT_EQ(plays(), 1u);
  EXPECT_EQ(rec().plays().back().channel, 32);
  playSound("PRESS");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(soundsPlaying("PRESS"), 1);
  // No queue: the dropped sound does not come later.
  runFor(lastDuration() + 100);
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(soundsPlaying("PRESS"), 0);

  rec().reserveChannels(32);
  playSound("PRESS");
  EXPECT_EQ(plays(), 1u);
}

TEST_F(SoundsTest, MuteDropsTheSound) {
  load({"PRESS|press"});
  muted = true;
  playSound("PRESS");
  EXPECT_EQ(plays(), 0u);
  EXPECT_EQ(soundsPlaying("PRESS"), 0);
}

TEST_F(SoundsTest, DelayedSoundsAreJudgedWhenDue) {
  load({"PRESS|press", "WOOSH4|woosh4"});
  struct Case {
    const char* what;
    bool mutedAtCall, mutedWhenDue;
    bool plays;
  };
  for (const Case c : {Case{"plain", false, false, true}, Case{"muted during the delay", false, true, false},
                       Case{"unmuted before due", true, false, true}}) {
    rec().clearPlays();
    muted = c.mutedAtCall;
    const double asked = engine_->now();
    playSound("PRESS", 500);
    EXPECT_EQ(plays(), 0u) << c.what;
    runFor(300);
    muted = c.mutedWhenDue;
    runFor(300);
    ASSERT_EQ(plays(), c.plays ? 1u : 0u) << c.what;
    if (c.plays) {
      EXPECT_NEAR(rec().plays()[0].time - asked, 500, 1000.0 / 30) << c.what;
    }
  }
  muted = false;

  // The cap is counted when the sound is due: both are asked for at once, the second meets the first.
  rec().clearPlays();
  playSound("WOOSH4", 200, 1);
  playSound("WOOSH4", 300, 1);
  runFor(400);
  EXPECT_EQ(plays(), 1u);
}

TEST_F(SoundsTest, ResetForgetsSoundsAndPendingPlays) {
  load({"CHEERS|cheers"});
  playSound("CHEERS", 5000);
  playSound("CHEERS");
  const double d = lastDuration();
  ASSERT_GT(d, 300);
  runFor(d / 2);
  resetSounds();
  EXPECT_EQ(soundsLoaded(), 0);
  EXPECT_EQ(soundListSize(), 0u);
  EXPECT_EQ(soundsPlaying("CHEERS"), 0);

  // The end of the earlier play does not take back the new registry's play, and the delayed play
  // asked for before the reset never comes.
  load({"CHEERS|cheers"});
  playSound("CHEERS");
  ASSERT_EQ(plays(), 2u);
  const double second = rec().plays().back().time;
  runFor(d / 2 + 50);
  ASSERT_LT(engine_->now(), second + d);
  EXPECT_EQ(soundsPlaying("CHEERS"), 1);
  runFor(5000);
  EXPECT_EQ(soundsPlaying("CHEERS"), 0);
  EXPECT_EQ(plays(), 2u);
}

}  // namespace
}  // namespace kx
