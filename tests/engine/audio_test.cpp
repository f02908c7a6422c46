// Audio: channel choice and reservation, ends after the real duration, the order of end notices, the
// stream on channel 1, volumes and fades, freed handles and bad files — on the recorder, whose clock
// the tests drive — and once on SDL_mixer with the dummy driver, which plays in real time; the decoded
// bytes both hold; what the audio keeps while its device opens on a thread, and how it hands it over.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/audio_decode.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// [SECTION] Sound files made for the tests

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("kx_audio_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Little-endian, as both WAV and Ogg want their numbers: 0x4b58 goes out as 58 4b. The wider
// writers build on this one, low half first.
void put16(std::string& out, uint16_t v) {
  out += char(v & 0xff), out += char(v >> 8);
}
void put32(std::string& out, uint32_t v) {
  put16(out, uint16_t(v & 0xffff)), put16(out, uint16_t(v >> 16));
}
void put64(std::string& out, uint64_t v) {
  put32(out, uint32_t(v)), put32(out, uint32_t(v >> 32));
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Mono 16-bit PCM: a quiet tone of `ms` milliseconds.
std::string writeWav(const std::string& path, int ms, int rate = 8000) {
  // Widened before multiplying so that rate times milliseconds cannot overflow an int. 44100 Hz
  // for 100 ms gives 4410 frames; a part of a frame is cut off.
  const uint32_t frames = uint32_t(int64_t(rate) * ms / 1000);
  std::string out = "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk and 8 of
  // the data header make 36, plus two bytes a frame.
  put32(out, 36 + frames * 2);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, uint32_t(rate));
  put32(out, uint32_t(rate) * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) put16(out, uint16_t(int16_t(2000 * std::sin(i * 0.2))));
  writeFile(path, out);
  return path;
}

// Ogg's CRC-32 takes the highest bit first, starts at 0 and is not inverted at the end, so the
// common zip-style CRC would give other values. The page passed in must have its checksum field
// set to zero.
uint32_t oggCrc(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char c : page) {
    crc ^= uint32_t(c) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// One Ogg page holding one packet of fewer than 255 bytes.
std::string oggPage(uint8_t type, int64_t granule, uint32_t sequence, const std::string& packet) {
  // Header type 2 marks the first page of a stream, 4 the last and 0 one between. For Vorbis the
  // granule is the number of samples up to the page's end, and the duration is read from it.
  std::string page = "OggS";
  page += char(0);
  page += char(type);
  put64(page, uint64_t(granule));
  put32(page, 0x4b58);  // stream serial
  put32(page, sequence);
  put32(page, 0);  // checksum, filled below
  // One segment whose length byte is the packet size. A length of 255 would mean that the packet
  // goes on, hence the limit below 255.
  page += char(1);
  page += char(packet.size());
  page += packet;
  const uint32_t crc = oggCrc(page);
  // The checksum starts at byte 22, after 4 + 1 + 1 + 8 + 4 + 4 bytes, and is stored low byte
  // first. It goes in last because it covers the whole page with this field at zero.
  for (int i = 0; i < 4; ++i) page[22 + i] = char(crc >> (8 * i));
  return page;
}

std::string vorbisIdentification(uint32_t rate) {
  std::string p = "\x01vorbis";
  put32(p, 0);   // version
  p += char(1);  // channels
  put32(p, rate);
  put32(p, 0), put32(p, 80000), put32(p, 0);  // bit rates
  // Two exponents of 2 in one byte: the low half 8 gives blocks of 256 samples, the high half 11
  // gives 2048.
  p += char(0xb8);                            // block sizes
  p += char(1);                               // framing
  return p;
}

// [SECTION] Reading durations

TEST(AudioDecode, WavDurationComesFromItsSamples) {
  // Each pair gives a whole number of frames (4000, 4410 and 26460), so the duration can be
  // compared exactly.
  TempDir dir;
  struct Case {
    int ms, rate;
  };
  for (const Case c : {Case{500, 8000}, Case{100, 44100}, Case{1200, 22050}}) {
    std::string error;
    const auto info = readSoundInfo(writeWav(dir.file("t.wav"), c.ms, c.rate), error);
    ASSERT_TRUE(info) << error;
    EXPECT_DOUBLE_EQ(info->duration, c.ms) << c.rate;
    EXPECT_EQ(info->rate, c.rate);
  }
}

TEST(AudioDecode, OggVorbisDurationComesFromTheLastPage) {
  TempDir dir;
  const std::string ident = oggPage(2, 0, 0, vorbisIdentification(44100));
  // At 44100 Hz the granule 11025 stands for 250 ms and 22050 for 500 ms. The packets are filler:
  // a duration must come out without decoding them.
  const std::string audio = oggPage(0, 11025, 1, std::string(100, 'x'));
  const std::string last = oggPage(4, 22050, 2, std::string(60, 'y'));
  std::string damagedLast = last;
  // The page header takes 28 bytes here, so byte 40 lies in the packet; one flipped bit makes the
  // stored checksum wrong while the page still looks well formed.
  damagedLast[40] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    double duration;  // 0: refused
  } cases[] = {
      {"whole", ident + audio + last, 500},
      {"torn last page falls back to the page before", ident + audio + damagedLast, 250},
      {"headers only", ident, 0},
      {"not Vorbis", oggPage(2, 0, 0, "OpusHead" + std::string(20, '\0')) + last, 0},
      {"damaged first page", "OggS" + std::string(40, '\0') + last, 0},
      {"neither WAV nor Ogg", "ID3 this is not a sound file", 0},
      {"empty file", "", 0},
  };
  for (const auto& c : cases) {
    writeFile(dir.file("t.ogg"), c.bytes);
    std::string error;
    const auto info = readSoundInfo(dir.file("t.ogg"), error);
    if (c.duration == 0) {
      EXPECT_FALSE(info) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
    } else {
      ASSERT_TRUE(info) << c.what << ": " << error;
      EXPECT_DOUBLE_EQ(info->duration, c.duration) << c.what;
    }
  }
}

// [SECTION] The recorder

class RecorderTest : public ::testing::Test {
 protected:
  // Members are initialised in this order, and later ones use earlier ones: files go into dir, the
  // recorder reads now through its clock, and the sounds are loaded by the recorder.
  TempDir dir;
  double now = 0;
  std::unique_ptr<RecordingAudio> audio = makeRecordingAudio([this] { return now; });
  SoundHandle s100 = audio->loadSound(writeWav(dir.file("s100.wav"), 100));
  SoundHandle s200 = audio->loadSound(writeWav(dir.file("s200.wav"), 200));
  SoundHandle s300 = audio->loadSound(writeWav(dir.file("s300.wav"), 300));
  SoundHandle s500 = audio->loadSound(writeWav(dir.file("s500.wav"), 500));
  std::vector<AudioEnd> ends;

  AudioEndListener note() {
    return [this](const AudioEnd& e) { ends.push_back(e); };
  }
  void at(double ms) {
    now = ms;
    audio->pump();
  }
};

// Of 32 channels two are reserved, so 30 are open and the lowest free one, 3, is taken first.
// Three plays leave 27; stopping 4 makes it the lowest free again.
TEST_F(RecorderTest, AnyFreeChannelSkipsReservedAndBusyOnes) {
  EXPECT_EQ(audio->reserveChannels(2), 2);
  EXPECT_EQ(audio->freeChannels(), 30);
  EXPECT_EQ(audio->play(s500), 3);
  EXPECT_EQ(audio->play(s500), 4);
  EXPECT_EQ(audio->play(s500), 5);
  EXPECT_EQ(audio->freeChannels(), 27);
  audio->stop(4);
  EXPECT_EQ(audio->play(s100), 4);
  // A reserved channel plays when asked for by number, and is not counted as free.
  EXPECT_EQ(audio->play(s500, {.channel = 2}), 2);
  EXPECT_EQ(audio->freeChannels(), 27);
  // A channel whose sound has run out is free at once, before its end notice is delivered.
  now = 100;
  EXPECT_FALSE(audio->isPlaying(4));
  EXPECT_EQ(audio->play(s100), 4);
}

// There are 32 channels: -3 is kept as 0 and 40 as 32, and the return value is what was kept, not
// what was asked.
TEST_F(RecorderTest, ReservationIsClampedToTheChannelCount) {
  for (auto [asked, kept] : {std::pair{-3, 0}, {0, 0}, {5, 5}, {32, 32}, {40, 32}}) {
    EXPECT_EQ(audio->reserveChannels(asked), kept);
    EXPECT_EQ(audio->reservedChannels(), kept);
    EXPECT_EQ(audio->freeChannels(), 32 - kept);
  }
  // With everything reserved, a play that names no channel finds none and returns 0, the sign of a
  // play that did not start.
  EXPECT_EQ(audio->play(s100), 0);
  EXPECT_EQ(audio->play(s100, {.channel = 32}), 32);
}

TEST_F(RecorderTest, WhenNoOpenChannelIsFreeAPlayIsDroppedAndNeverReported) {
  audio->reserveChannels(2);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(audio->play(s100, {.loops = -1}), 3 + i);
  EXPECT_EQ(audio->freeChannels(), 0);
  EXPECT_EQ(audio->play(s100, {.onComplete = note()}), 0);
  EXPECT_EQ(audio->plays().size(), 30u);
  at(10000);
  EXPECT_TRUE(ends.empty());
  // The reserved channels are still there for whoever names them.
  EXPECT_EQ(audio->play(s100, {.channel = 1}), 1);
}

// loops counts the repeats after the first pass: 2 makes three passes of 500 ms, so the end is at
// 1500, and it is delivered just once.
TEST_F(RecorderTest, TheEndComesAfterDurationTimesPassesAtTheNextPump) {
  EXPECT_EQ(audio->play(s500, {.loops = 2, .onComplete = note()}), 1);
  at(1499);
  EXPECT_TRUE(audio->isPlaying(1));
  EXPECT_TRUE(ends.empty());
  now = 1500;
  EXPECT_FALSE(audio->isPlaying(1));
  EXPECT_TRUE(ends.empty()) << "only pump() delivers";
  audio->pump();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].channel, 1);
  EXPECT_EQ(ends[0].sound, s500);
  EXPECT_TRUE(ends[0].completed);
  at(5000);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(RecorderTest, EndsArriveInTheOrderTheyHappened) {
  audio->play(s300, {.onComplete = note()});               // 1: ends at 300
  audio->play(s100, {.onComplete = note()});               // 2: ends at 100
  audio->play(s200, {.onComplete = note()});               // 3: ends at 200
  audio->play(s100, {.loops = -1, .onComplete = note()});  // 4: stopped at 150
  now = 150;
  audio->stop(4);
  EXPECT_TRUE(ends.empty()) << "a stop is reported at the next pump, not inside stop()";
  at(400);
  ASSERT_EQ(ends.size(), 4u);
  // One pump delivers four ends sorted by time: channel 2 at 100, 4 stopped at 150, 3 at 200, 1 at
  // 300. Neither channel number nor start order decides.
  const int channels[] = {2, 4, 3, 1};
  const bool completed[] = {true, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ends[i].channel, channels[i]) << i;
    EXPECT_EQ(ends[i].completed, completed[i]) << i;
  }
}

TEST_F(RecorderTest, ReplacingStoppingOrFreeingEndsAPlayUncompleted) {
  audio->play(s500, {.channel = 5, .onComplete = note()});
  audio->play(s100, {.channel = 5, .onComplete = note()});  // replaces the first
  audio->play(s500, {.channel = 6, .onComplete = note()});
  audio->play(s500, {.channel = 7, .loops = -1, .onComplete = note()});
  now = 50;
  audio->freeSound(s500);  // ends channels 6 and 7
  EXPECT_FALSE(audio->isLoaded(s500));
  EXPECT_EQ(audio->play(s500), 0);
  // By now there are four ends: the replaced play at 0, channels 6 and 7 at 50, and the second
  // play on 5 at its natural end, 100. The order of 6 and 7 is left open.
  at(200);
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[0].channel, 5);
  EXPECT_FALSE(ends[0].completed);
  EXPECT_FALSE(ends[1].completed);
  EXPECT_FALSE(ends[2].completed);
  EXPECT_EQ(ends[3].channel, 5);
  EXPECT_TRUE(ends[3].completed);
  // Freed and empty handles are harmless everywhere.
  audio->freeSound(s500);
  audio->freeSound({});
  EXPECT_EQ(audio->play({}), 0);
  EXPECT_EQ(audio->duration(s500), 0);
}

TEST_F(RecorderTest, AListenerMayStartTheNextSoundAndHearsOfItLater) {
  int chained = 0;
  // The listener runs inside pump(), where its channel already counts as free, so it may play on
  // it again. The new play starts at 100 and ends at 200, too late for the pump that started it.
  audio->play(s100, {.channel = 3, .onComplete = [&](const AudioEnd& e) {
                       EXPECT_FALSE(audio->isPlaying(3));
                       EXPECT_EQ(audio->play(s100, {.channel = e.channel, .onComplete = note()}), 3);
                       ++chained;
                     }});
  at(100);
  EXPECT_EQ(chained, 1);
  EXPECT_TRUE(audio->isPlaying(3));
  EXPECT_TRUE(ends.empty());
  at(200);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].completed);
  ASSERT_EQ(audio->plays().size(), 2u);
  EXPECT_DOUBLE_EQ(audio->plays()[1].time, 100);
}

TEST_F(RecorderTest, OneStreamPlaysOnChannelOneWithItsVolume) {
  const SoundHandle title = audio->loadStream(writeWav(dir.file("title.wav"), 1000));
  const SoundHandle track = audio->loadStream(writeWav(dir.file("track.wav"), 2000));
  ASSERT_TRUE(title && track);
  audio->reserveChannels(1);
  audio->setVolume(1, 0.7);
  // A stream without a channel goes to 1 even though that channel is reserved; the reservation
  // holds off ordinary sounds.
  EXPECT_EQ(audio->play(title, {.loops = -1, .onComplete = note()}), 1);
  EXPECT_EQ(audio->play(track, {.channel = 5}), 0) << "streams play only on channel 1";
  EXPECT_EQ(audio->play(s100), 2) << "sounds never land on the music channel";
  now = 100;
  EXPECT_EQ(audio->play(track, {.channel = 1, .onComplete = note()}), 1);
  // The record follows volume changes made at the clock time of the start, so track is recorded at
  // 0 although it started at 0.7.
  audio->setVolume(1, 0);  // muted in the same instant it started
  at(200);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].sound, title);
  EXPECT_FALSE(ends[0].completed);

  const auto& plays = audio->plays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].channel, 1);
  EXPECT_EQ(plays[0].loops, -1);
  EXPECT_DOUBLE_EQ(plays[0].volume, 0.7);
  EXPECT_EQ(plays[2].path, dir.file("track.wav"));
  EXPECT_DOUBLE_EQ(plays[2].volume, 0);

  // The screen's white fade: channel 1 fades over 750 ms and its stream ends then.
  audio->setVolume(1, 0.5);
  // The fade starts at 200 and ends at 950. At 575 it is half way, so the volume of 0.5 sounds at
  // 0.25, and the end counts as uncompleted.
  audio->fadeOut(1, 750);
  at(575);
  EXPECT_NEAR(audio->level(1), 0.5 * 0.5, 1e-9);
  at(949);
  EXPECT_TRUE(audio->isPlaying(1));
  at(950);
  EXPECT_FALSE(audio->isPlaying(1));
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].sound, track);
  EXPECT_FALSE(ends[1].completed);
}

TEST_F(RecorderTest, VolumesAreKeptPerChannelAndRecordedAtTheStart) {
  audio->setVolume(3, 0.25);
  audio->play(s500, {.channel = 3});
  audio->setVolume(4, 1.5);
  EXPECT_DOUBLE_EQ(audio->volume(4), 1);
  audio->setVolume(4, -1);
  EXPECT_DOUBLE_EQ(audio->volume(4), 0);
  audio->setVolume(4, std::nan(""));
  EXPECT_DOUBLE_EQ(audio->volume(4), 0);
  audio->play(s500, {.channel = 4});
  audio->setVolume(4, 0.6);  // the game's order: play, then set the volume
  now = 10;
  audio->setVolume(4, 0.9);  // heard already: the record keeps 0.6
  ASSERT_EQ(audio->plays().size(), 2u);
  EXPECT_DOUBLE_EQ(audio->plays()[0].volume, 0.25);
  EXPECT_DOUBLE_EQ(audio->plays()[1].volume, 0.6);
  EXPECT_DOUBLE_EQ(audio->level(4), 0.9);
  EXPECT_DOUBLE_EQ(audio->volume(7), 1) << "untouched channels are at full volume";
}

TEST_F(RecorderTest, FadesRampTheLevelAndAFadeOutEndsThePlay) {
  audio->setVolume(2, 0.8);
  audio->play(s500, {.channel = 2, .loops = -1, .fadeIn = 500, .onComplete = note()});
  at(250);
  EXPECT_NEAR(audio->level(2), 0.4, 1e-9);
  // Starting from 0.4 at 250, it is half way down at 750 and ends at 1250.
  audio->fadeOut(2, 1000);  // from the current level, not the channel's volume
  at(750);
  EXPECT_NEAR(audio->level(2), 0.2, 1e-9);
  // If it took hold, the play would end at 760 and the check at 1249 would fail.
  audio->fadeOut(2, 10);  // a second fade-out changes nothing
  at(1249);
  EXPECT_TRUE(audio->isPlaying(2));
  at(1250);
  EXPECT_FALSE(audio->isPlaying(2));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0].completed);
  EXPECT_DOUBLE_EQ(audio->volume(2), 0.8) << "a fade leaves the channel's volume as it was";

  // A silent channel still takes the whole fade to end.
  audio->setVolume(5, 0);
  audio->play(s500, {.channel = 5, .loops = -1});
  // The clock stands at 1250, so the end falls at 1550. A level of 0 must not be taken for a
  // finished fade.
  audio->fadeOut(5, 300);
  at(1549);
  EXPECT_TRUE(audio->isPlaying(5));
  at(1550);
  EXPECT_FALSE(audio->isPlaying(5));
}

TEST_F(RecorderTest, BadFilesAndChannelsGiveADiagnosticAndNothingElse) {
  // Starts like an Ogg page, so a check of the first four bytes alone would let it through.
  writeFile(dir.file("junk.ogg"), "OggS but not really");
  writeFile(dir.file("empty.wav"), "");
  for (const std::string& path : {dir.file("missing.ogg"), dir.file("junk.ogg"), dir.file("empty.wav")}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio->loadSound(path)) << path;
    EXPECT_FALSE(audio->loadStream(path)) << path;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path), std::string::npos) << err;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(audio->play(s100, {.channel = 33}), 0);
  EXPECT_EQ(audio->play(s100, {.channel = -1}), 0);
  audio->setVolume(0, 0.5);
  audio->stop(40);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no channel 33"), std::string::npos);
  EXPECT_TRUE(audio->plays().empty());
}

// [SECTION] The device opened on a thread

// A device that opens when the test lets it: a recorder stands in for it, so that what reaches the device
// can be read. The silent audio is a recorder too, told apart by which pointer is set.
class DeferredTest : public ::testing::Test {
 protected:
  TempDir dir;
  double now = 0;
  // Holds the opening thread back until open() fulfils it. A promise can be fulfilled once, so a
  // test calls open() at most once, and the destructor looks at ready() before fulfilling it.
  std::promise<void> letOpen;
  // Set before open(): the opener reads it after its wait, and fulfilling the promise makes the
  // earlier write visible to that thread. device is written there and read after the takeover.
  bool deviceMissing = false;
  RecordingAudio* device = nullptr;
  RecordingAudio* silent = nullptr;
  // A shared future keeps the callable copyable, as std::function needs; a plain future could only
  // be moved.
  std::unique_ptr<DeferredAudio> audio = makeDeferredAudio(
      [this, opened = letOpen.get_future().share()]() -> std::unique_ptr<Audio> {
        opened.wait();
        if (deviceMissing) return nullptr;
        auto r = makeRecordingAudio([this] { return now; });
        device = r.get();
        return r;
      },
      [this] {
        auto r = makeRecordingAudio([this] { return now; });
        silent = r.get();
        return r;
      });
  std::string effectPath = writeWav(dir.file("effect.wav"), 100);
  std::string musicPath = writeWav(dir.file("music.wav"), 500);
  std::vector<AudioEnd> ends;

  ~DeferredTest() override {
    // The opening thread must not wait for ever when a test fails before letting it open.
    if (!audio->ready()) letOpen.set_value();
  }
  AudioEndListener note() {
    return [this](const AudioEnd& e) { ends.push_back(e); };
  }
  // Lets the device open and pumps, as the frames do, until it has taken over.
  void open() {
    audio->beginOpening();
    letOpen.set_value();
    // pump() is what brings the takeover about here, so the loop must keep calling it; 1000 rounds
    // of 2 ms bound the wait at about two seconds.
    for (int i = 0; i < 1000 && !audio->ready(); ++i) {
      audio->pump();
      if (!audio->ready()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(audio->ready());
  }
};

TEST_F(DeferredTest, KeepsWhatIsAskedUntilTheDeviceTakesOver) {
  const SoundHandle effect = audio->loadSound(effectPath);
  const SoundHandle music = audio->loadStream(musicPath);
  ASSERT_TRUE(effect && music);
  EXPECT_DOUBLE_EQ(audio->duration(effect), 100) << "known from the file before anything decodes it";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(audio->loadSound(dir.file("missing.wav")));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.wav"), std::string::npos);
  EXPECT_EQ(audio->reserveChannels(1), 1);
  audio->setVolume(1, 0.4);
  audio->setVolume(3, 0.7);

  // Dropped, not queued: it takes no channel and its listener is not called, as the count of two
  // ends further down shows.
  EXPECT_EQ(audio->play(effect, {.onComplete = note()}), 0) << "an effect before the device is not heard";
  EXPECT_EQ(audio->play(music, {.loops = -1, .fadeIn = 200, .onComplete = note()}), 1);
  EXPECT_TRUE(audio->isPlaying(1)) << "the stream waits on channel 1";
  EXPECT_EQ(audio->freeChannels(), 31);
  EXPECT_FALSE(audio->ready());
  EXPECT_EQ(device, nullptr);

  now = 1000;
  open();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(silent, nullptr);
  EXPECT_EQ(audio->recorder(), nullptr) << "a device that plays records nothing";
  EXPECT_EQ(audio->reservedChannels(), 1);
  EXPECT_DOUBLE_EQ(audio->volume(3), 0.7);
  EXPECT_TRUE(audio->isLoaded(effect));
  ASSERT_EQ(device->plays().size(), 1u) << "the waiting stream starts, the effect does not";
  const PlayRecord& started = device->plays()[0];
  EXPECT_EQ(started.path, musicPath);
  EXPECT_EQ(started.channel, 1);
  EXPECT_EQ(started.loops, -1);
  EXPECT_DOUBLE_EQ(started.volume, 0.4);
  EXPECT_DOUBLE_EQ(started.fadeIn, 200);
  // The start is stamped with the takeover at 1000, not with the request at 0, so the fade-in is
  // heard from its beginning.
  EXPECT_DOUBLE_EQ(started.time, 1000);

  // The handles given out before go on meaning the same sounds, and ends are told by them.
  EXPECT_EQ(audio->play(effect, {.onComplete = note()}), 2);
  // The stream stops at 1050 and the 100 ms effect, started at 1000, runs out at 1100, so one pump
  // tells both in that order.
  now = 1050;
  audio->stop(1);
  now = 1100;
  audio->pump();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].sound, music);
  EXPECT_FALSE(ends[0].completed);
  EXPECT_EQ(ends[1].sound, effect);
  EXPECT_TRUE(ends[1].completed);
  audio->freeSound(effect);
  EXPECT_FALSE(audio->isLoaded(effect));
  testing::internal::CaptureStderr();
  EXPECT_EQ(audio->play(effect), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("freed"), std::string::npos);

  // Sounds loaded now are the device's own.
  const SoundHandle later = audio->loadSound(effectPath);
  EXPECT_EQ(audio->play(later), 2);
  EXPECT_EQ(device->plays().back().sound, later);
}

TEST_F(DeferredTest, AWaitingStreamThatIsCalledOffNeverStarts) {
  struct Case {
    const char* what;
    std::function<void(Audio&, SoundHandle music, SoundHandle effect)> callOff;
  } cases[] = {
      {"stopped", [](Audio& a, SoundHandle, SoundHandle) { a.stop(1); }},
      {"every channel stopped", [](Audio& a, SoundHandle, SoundHandle) { a.stop(0); }},
      {"faded out", [](Audio& a, SoundHandle, SoundHandle) { a.fadeOut(1, 300); }},
      {"freed", [](Audio& a, SoundHandle music, SoundHandle) { a.freeSound(music); }},
      {"an effect asked for on channel 1",
       [](Audio& a, SoundHandle, SoundHandle e) { a.play(e, {.channel = 1}); }},
  };
  const SoundHandle effect = audio->loadSound(effectPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ends.clear();
    // A new stream each round, since one case frees it. Nothing has begun opening yet, so the
    // waiting state is what the calls act on.
    const SoundHandle music = audio->loadStream(musicPath);
    ASSERT_EQ(audio->play(music, {.onComplete = note()}), 1);
    c.callOff(*audio, music, effect);
    EXPECT_FALSE(audio->isPlaying(1));
    EXPECT_TRUE(ends.empty()) << "ends are told by pump()";
    audio->pump();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].sound, music);
    EXPECT_FALSE(ends[0].completed);
    audio->freeSound(music);
  }
  // A second stream replaces the first, which ends.
  ends.clear();
  const SoundHandle first = audio->loadStream(musicPath), second = audio->loadStream(musicPath);
  audio->play(first, {.onComplete = note()});
  audio->play(second, {.onComplete = note()});
  audio->pump();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].sound, first);

  open();
  // Both streams use one file, so the path cannot tell them apart; the end of first before opening
  // and the single play here show that second is the one running.
  ASSERT_EQ(device->plays().size(), 1u);
  EXPECT_EQ(device->plays()[0].path, musicPath);
  EXPECT_TRUE(audio->isPlaying(1)) << "only the second stream started";
}

TEST_F(DeferredTest, WithoutADeviceTheSilentRecorderTakesOver) {
  deviceMissing = true;
  const SoundHandle effect = audio->loadSound(effectPath);
  const SoundHandle music = audio->loadStream(musicPath);
  audio->setVolume(2, 0.25);
  audio->play(music);
  open();
  EXPECT_EQ(device, nullptr);
  ASSERT_NE(silent, nullptr);
  // With the opener returning null, the fallback is built and can be read through recorder(); the
  // kept stream and volume go to it as they would to a device.
  EXPECT_EQ(audio->recorder(), silent);
  EXPECT_STREQ(audio->name(), "recorder");
  ASSERT_EQ(silent->plays().size(), 1u);
  EXPECT_EQ(silent->plays()[0].path, musicPath);
  EXPECT_EQ(audio->play(effect, {.channel = 2}), 2);
  EXPECT_DOUBLE_EQ(silent->plays().back().volume, 0.25);
  EXPECT_DOUBLE_EQ(audio->duration(effect), 100);
}

TEST(DeferredAudio, TheDeviceOpensOnceAndOnlyWhenAskedTo) {
  std::atomic<int> openings = 0;
  auto audio = makeDeferredAudio(
      [&]() -> std::unique_ptr<Audio> {
        ++openings;
        return makeRecordingAudio([] { return 0.0; });
      },
      [] { return makeRecordingAudio([] { return 0.0; }); });
  for (int i = 0; i < 3; ++i) audio->pump();
  EXPECT_FALSE(audio->ready());
  EXPECT_EQ(openings, 0);
  audio->beginOpening();
  // Called again while opening and once more when ready: neither may start a second opening.
  // waitReady() finishes the takeover without a pump() from the test.
  audio->beginOpening();
  audio->waitReady();
  EXPECT_TRUE(audio->ready());
  audio->beginOpening();
  EXPECT_EQ(openings, 1);
}

TEST(DeferredAudio, WithNothingToOpenTheRecorderIsThereAtOnceAndItsHandlesPassThrough) {
  TempDir dir;
  RecordingAudio* silent = nullptr;
  // With no opener the fallback is made inside this call, so silent is set and ready() holds
  // before any pump.
  auto audio = makeDeferredAudio(nullptr, [&] {
    auto r = makeRecordingAudio([] { return 0.0; });
    silent = r.get();
    return r;
  });
  ASSERT_TRUE(audio->ready());
  ASSERT_EQ(audio->recorder(), silent);
  const SoundHandle effect = audio->loadSound(writeWav(dir.file("effect.wav"), 100));
  EXPECT_EQ(audio->play(effect), 1);
  ASSERT_EQ(silent->plays().size(), 1u);
  EXPECT_EQ(silent->plays()[0].sound, effect) << "what the recorder keeps names the handles the game holds";
}

// [SECTION] SDL_mixer on the dummy driver

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the mixer opens, because SDL picks its audio driver then. A fatal failure
    // in SetUp keeps the test body from running.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    mixer = makeMixerAudio(why);
    ASSERT_TRUE(mixer) << why;
  }
  // Declared before the mixer, so it is destroyed after it and no file is removed while the mixer
  // may still have it open.
  TempDir dir;
  std::unique_ptr<Audio> mixer;
};

TEST_F(MixerTest, PlaysAndDeliversTheEndOnTheMainThreadThroughPump) {
  std::string why;
  EXPECT_FALSE(makeMixerAudio(why)) << "one mixer at a time";
  EXPECT_EQ(why, "a mixer is already open");
  const SoundHandle beep = mixer->loadSound(writeWav(dir.file("beep.wav"), 100));
  ASSERT_TRUE(beep);
  EXPECT_NEAR(mixer->duration(beep), 100, 1);
  EXPECT_FALSE(mixer->loadSound(dir.file("missing.wav")));

  const auto mainThread = std::this_thread::get_id();
  std::vector<AudioEnd> ends;
  std::thread::id heardOn;
  const int ch = mixer->play(beep, {.onComplete = [&](const AudioEnd& e) {
                               ends.push_back(e);
                               heardOn = std::this_thread::get_id();
                             }});
  EXPECT_EQ(ch, 1);
  // The dummy driver plays in real time: wait, in bounded steps, for the end.
  for (int i = 0; i < 300 && ends.empty(); ++i) {
    // At most 300 steps of 10 ms, three seconds for a 100 ms sound, so a lost end fails the test
    // instead of hanging it.
    SDL_Delay(10);
    mixer->pump();
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].channel, ch);
  EXPECT_TRUE(ends[0].completed);
  // SDL_mixer reports a finished channel on its audio thread; the listener must nevertheless run
  // where pump() is called, so that it may touch the test's vector without a lock.
  EXPECT_EQ(heardOn, mainThread);
}

// The recorder stands in for the mixer in every headless test, so both must answer alike.
TEST_F(MixerTest, ChoosesChannelsLikeTheRecorder) {
  // The recorder's clock stays at 0, so its sounds do not end during the script either.
  double now = 0;
  auto recorder = makeRecordingAudio([&] { return now; });
  std::vector<std::vector<int>> answers;
  for (Audio* a : {static_cast<Audio*>(mixer.get()), static_cast<Audio*>(recorder.get())}) {
    // Long sounds, so that nothing ends while the script runs in real time.
    const SoundHandle effect = a->loadSound(writeWav(dir.file("effect.wav"), 5000));
    const SoundHandle music = a->loadStream(writeWav(dir.file("music.wav"), 5000));
    std::vector<int> got;
    // Each answer is noted and the two lists are compared at the end, so the first index that
    // differs names the step. With one channel reserved, the first five are 1, 1, 2, 3 and 29.
    got.push_back(a->reserveChannels(1));
    got.push_back(a->play(music, {.loops = -1}));
    got.push_back(a->play(effect));
    got.push_back(a->play(effect, {.loops = 3}));
    got.push_back(a->freeChannels());
    a->reserveChannels(2);  // the UFO takes channel 2, which is playing
    // With 2 now reserved and 3 busy, this lands on 4; once 3 is stopped, the next play takes 3.
    got.push_back(a->play(effect));
    a->stop(3);
    got.push_back(a->play(effect));
    got.push_back(a->play(music, {.channel = 4}));
    got.push_back(a->play(effect, {.channel = 1}));  // ends the stream
    got.push_back(a->isPlaying(1));
    got.push_back(a->play(music));
    a->setVolume(1, 0.3);
    // SDL_mixer keeps volumes in whole steps up to 128, so 0.3 may come back slightly off;
    // rounding to tenths gives 3 for both.
    got.push_back(int(std::lround(a->volume(1) * 10)));
    got.push_back(a->freeChannels());
    a->stop(0);
    got.push_back(a->freeChannels());
    answers.push_back(got);
  }
  EXPECT_EQ(answers[0], answers[1]);
}

// Both hold a sound loaded whole in the device's format and nothing for a stream, so that what the
// headless tests learn of memory is what the game holds.
TEST_F(MixerTest, CountsDecodedBytesLikeTheRecorder) {
  double now = 0;
  auto recorder = makeRecordingAudio([&] { return now; });
  // One second at 8000 Hz mono, held at 44100 Hz stereo.
  const std::string path = writeWav(dir.file("second.wav"), 1000);
  // The bytes one second takes at the device's rate and frame size, whatever the file's own rate.
  const double second = double(kAudioRate) * kAudioFrameBytes;
  for (Audio* a : {static_cast<Audio*>(mixer.get()), static_cast<Audio*>(recorder.get())}) {
    SCOPED_TRACE(a->name());
    EXPECT_EQ(a->decodedBytes(), 0u);
    const SoundHandle sound = a->loadSound(path);
    const SoundHandle again = a->loadSound(path);
    const SoundHandle stream = a->loadStream(path);
    ASSERT_TRUE(sound && again && stream);
    // The file loaded twice is counted twice: loads do not share samples. The 1 % margin leaves
    // room for resampling from 8000 Hz.
    EXPECT_NEAR(double(a->decodedBytes()), 2 * second, 0.01 * second);
    a->play(stream);
    EXPECT_NEAR(double(a->decodedBytes()), 2 * second, 0.01 * second) << "a playing stream holds nothing";
    a->freeSound(again);
    EXPECT_NEAR(double(a->decodedBytes()), second, 0.01 * second);
    a->freeSound(sound);
    a->freeSound(stream);
    EXPECT_EQ(a->decodedBytes(), 0u);
  }
}

}  // namespace
}  // namespace kx
