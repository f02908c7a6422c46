// The generated sound effects and music in the build tree: every entry of the game's sound list
// decodes at the game's rate with a sensible length and level, starts and ends at rest, and the
// looped ones join without a seam.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kSndDir = std::string(KX_BUILD_DIR) + "/snd/";

struct Entry {
  const char* file;
  double minSeconds, maxSeconds;
  bool loops;  // played looped: the UFO on channel 2 and the music on channel 1
};

// The 39 files of the sound list. Lengths are loose bounds around what each use needs.
const Entry kSounds[] = {
    {"tick", 0.03, 0.2, false},         {"brick_set", 0.15, 0.6, false},   {"brick_turn", 0.05, 0.3, false},
    {"brick_drop", 0.2, 0.8, false},    {"line_drop", 0.3, 1.5, false},    {"line_autoremove", 0.3, 1.5, false},
    {"brick_move", 0.02, 0.15, false},  {"level_up", 0.5, 2.5, false},     {"nice", 0.4, 2.0, false},
    {"ultra", 0.6, 2.5, false},         {"new_brick", 0.05, 0.4, false},   {"cheers", 1.5, 4.0, false},
    {"hover", 0.03, 0.3, false},        {"buzz", 0.2, 1.0, false},         {"press", 0.03, 0.2, false},
    {"pause", 0.2, 0.8, false},         {"resume", 0.2, 0.8, false},       {"random_brick", 0.2, 1.0, false},
    {"woosh1", 0.3, 1.2, false},        {"woosh2", 0.2, 1.0, false},       {"woosh3", 0.2, 1.0, false},
    {"woosh4", 0.5, 2.0, false},        {"explode1", 0.4, 1.5, false},     {"alarm", 0.4, 1.5, false},
    {"doors_bam", 0.3, 1.5, false},     {"cash", 0.4, 1.5, false},         {"doors_steam", 0.5, 2.0, false},
    {"game_over", 1.0, 3.5, false},     {"get_ready", 0.8, 2.5, false},    {"clack1", 0.05, 0.4, false},
    {"clack2", 0.05, 0.4, false},       {"clack3", 0.05, 0.4, false},      {"ufo", 0.5, 4.0, true},
    {"time_out", 0.2, 1.0, false},      {"title", 60, 90, true},           {"track_1", 60, 90, true},
    {"track_2", 60, 90, true},          {"track_3", 60, 90, true},         {"track_4", 60, 90, true},
};

struct Decoded {
  long rate = 0;
  std::vector<std::vector<float>> channels;
  size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
  double seconds() const { return rate ? double(frames()) / rate : 0.0; }
};

std::optional<Decoded> decode(const std::string& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return std::nullopt;
  Decoded d;
  vorbis_info* vi = ov_info(&vf, -1);
  d.rate = vi->rate;
  d.channels.assign(vi->channels, {});
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n < 0) {
      ov_clear(&vf);
      return std::nullopt;
    }
    if (n == 0) break;
    for (int c = 0; c < vi->channels; ++c) d.channels[c].insert(d.channels[c].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&vf);
  return d;
}

// Decoding all of the music is the slow part; do it once for every test.
const std::map<std::string, Decoded>& library() {
  static const std::map<std::string, Decoded> all = [] {
    std::map<std::string, Decoded> m;
    for (const Entry& e : kSounds)
      if (auto d = decode(kSndDir + e.file + ".ogg")) m.emplace(e.file, std::move(*d));
    return m;
  }();
  return all;
}

const Decoded* find(const Entry& e) {
  auto it = library().find(e.file);
  return it == library().end() ? nullptr : &it->second;
}

// Loudest 100 ms, as mean square in dB of full scale, channels averaged.
double loudestDb(const Decoded& d) {
  const size_t window = size_t(d.rate / 10), hop = size_t(d.rate / 100), n = d.frames();
  double best = 0;
  for (size_t at = 0; at < n; at += hop) {
    double sum = 0;
    for (const auto& ch : d.channels)
      for (size_t i = at; i < std::min(n, at + window); ++i) sum += double(ch[i]) * ch[i];
    best = std::max(best, sum / (window * d.channels.size()));
  }
  return 10.0 * std::log10(std::max(best, 1e-12));
}

double rmsDb(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return 10.0 * std::log10(std::max(sum / double(std::max<size_t>(1, to - from)), 1e-12));
}

TEST(SoundFiles, EveryEntryDecodesAsVorbisAtTheGameRateWithItsLength) {
  for (const Entry& e : kSounds) {
    SCOPED_TRACE(e.file);
    ASSERT_TRUE(std::filesystem::exists(kSndDir + e.file + ".ogg"));
    const Decoded* d = find(e);
    ASSERT_NE(d, nullptr) << "not a readable Ogg Vorbis file";
    EXPECT_EQ(d->rate, 44100);
    EXPECT_TRUE(d->channels.size() == 1 || d->channels.size() == 2);
    EXPECT_GE(d->seconds(), e.minSeconds);
    EXPECT_LE(d->seconds(), e.maxSeconds);
  }
}

TEST(SoundFiles, NothingClipsNothingIsSilentAndEffectsShareOneLoudness) {
  std::vector<double> effects;
  for (const Entry& e : kSounds) {
    SCOPED_TRACE(e.file);
    const Decoded* d = find(e);
    ASSERT_NE(d, nullptr);
    float peak = 0;
    for (const auto& ch : d->channels)
      for (float v : ch) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 0.99f) << "clips";
    EXPECT_GT(peak, 0.1f) << "barely audible";
    if (!e.loops || std::string(e.file) == "ufo") effects.push_back(loudestDb(*d));
  }
  // Punchy clicks read lower on a 100 ms window and long swells higher; a file far outside
  // this band was mixed wrongly.
  std::vector<double> sorted = effects;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  for (size_t i = 0; i < effects.size(); ++i) {
    EXPECT_NEAR(effects[i], median, 8.0) << "effect " << i << " of the list";
  }
}

TEST(SoundFiles, StartAndEndAtRest) {
  for (const Entry& e : kSounds) {
    SCOPED_TRACE(e.file);
    const Decoded* d = find(e);
    ASSERT_NE(d, nullptr);
    const size_t n = d->frames();
    for (const auto& ch : d->channels) {
      EXPECT_LT(std::fabs(ch.front()), 0.02f) << "clicks at the start";
      EXPECT_LT(std::fabs(ch.back()), 0.02f) << "clicks at the end";
      // A one-shot sound has died away before it ends rather than being cut off.
      if (!e.loops) {
        EXPECT_LT(rmsDb(ch, n - n / 50, n), -45.0) << "cut off while still sounding";
      }
    }
  }
}

TEST(SoundFiles, LoopsJoinWithoutAGapOrAClick) {
  for (const Entry& e : kSounds) {
    if (!e.loops) continue;
    SCOPED_TRACE(e.file);
    const Decoded* d = find(e);
    ASSERT_NE(d, nullptr);
    const size_t n = d->frames(), quarter = size_t(d->rate / 4);
    for (const auto& ch : d->channels) {
      // Around the loop point the signal bends no more sharply than it does elsewhere: a click
      // is a kink (a large second difference), whatever the slope there. The last 20 ms are
      // checked too, because a loop may begin a little before its downbeat and a tail cut off
      // at the downbeat would sit there. The allowance covers the codec's small error at the
      // ends of a stream (-40 dB).
      auto bend = [&](size_t i) { return std::fabs(ch[(i + 1) % n] - 2.0f * ch[i] + ch[(i + n - 1) % n]); };
      std::vector<float> bends;
      for (size_t i = 1; i + 1 < n; ++i) bends.push_back(bend(i));
      std::nth_element(bends.begin(), bends.begin() + bends.size() * 999 / 1000, bends.end());
      const float usual = bends[bends.size() * 999 / 1000] + 0.01f;
      float sharpest = bend(0);
      for (size_t i = n - size_t(d->rate / 50); i < n; ++i) sharpest = std::max(sharpest, bend(i));
      EXPECT_LE(sharpest, usual);
      // No hole in the sound: the quarter seconds either side of the loop point are not silent
      // and not far apart in level.
      double before = rmsDb(ch, n - quarter, n), after = rmsDb(ch, 0, quarter);
      EXPECT_GT(before, -40.0);
      EXPECT_GT(after, -40.0);
      EXPECT_NEAR(before, after, 15.0);
    }
  }
}

TEST(SoundFiles, EveryFileIsItsOwnSound) {
  // A catalogue slip that writes one recipe under two names decodes to identical samples.
  std::map<size_t, std::string> seen;
  for (const Entry& e : kSounds) {
    const Decoded* d = find(e);
    ASSERT_NE(d, nullptr) << e.file;
    size_t h = d->frames();
    for (float v : d->channels[0]) h = h * 1000003u ^ std::hash<float>{}(v);
    auto [it, fresh] = seen.emplace(h, e.file);
    EXPECT_TRUE(fresh) << e.file << " sounds exactly like " << it->second;
  }
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SoundGenerator, MakesTheSameBytesAgain) {
  // One noisy effect, one loop and one piece of music, generated afresh and compared with the
  // build's files byte for byte.
  const std::string generator = std::string(KX_BUILD_DIR) + "/kx_sndgen";
  ASSERT_TRUE(std::filesystem::exists(generator));
  const auto scratch = std::filesystem::temp_directory_path() / ("kx_snd_test_" + std::to_string(::getpid()));
  const std::vector<std::string> files = {"cheers", "ufo", "track_1"};
  std::string command = generator + " " + scratch.string();
  for (const auto& f : files) command += " --only " + f;
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::string fresh = readBytes((scratch / (f + ".ogg")).string());
    EXPECT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == readBytes(kSndDir + f + ".ogg"));
  }
  std::filesystem::remove_all(scratch);
}

TEST(SoundGenerator, RefusesABuildListThatDisagreesWithItsRecipes) {
  const std::string generator = std::string(KX_BUILD_DIR) + "/kx_sndgen";
  const auto scratch = std::filesystem::temp_directory_path() / ("kx_snd_list_" + std::to_string(::getpid()));
  // A name without a recipe, and a list that leaves recipes out: both fail before writing.
  for (const char* list : {"tick no_such_sound", "tick"}) {
    SCOPED_TRACE(list);
    std::string command = generator + " " + scratch.string() + " --expect " + list + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "tick.ogg"));
  std::filesystem::remove_all(scratch);
}

}  // namespace
