// The recorder: the same channels, reservation, volumes, loops and fades as the mixer, driven by a clock
// function instead of a sound device. A play ends when the clock reaches its start plus the sound's
// duration times its passes; its listener hears about it at the next pump().
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "engine/audio.h"
#include "engine/audio_decode.h"
#include "engine/log.h"

namespace kx {

namespace {

// No clock reading reaches it, so an endless play is never settled as run out, while a fade's end
// is still the smaller of the two.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Time moves only when someone asks. play(), stop(), fadeOut(), freeSound() and pump() first call
// settle(), which closes the plays that ran out; whatever ends goes through end() into `ended_`,
// and pump() empties that. The const queries can't settle, so they compare the clock with the
// play's end instead.
class Recorder final : public RecordingAudio {
 public:
  explicit Recorder(std::function<double()> clock) : clock_(std::move(clock)) { volumes_.fill(1); }

  const char* name() const override { return "recorder"; }

  // [SECTION] Sounds

  SoundHandle loadSound(const std::string& path) override { return load(path, false); }
  SoundHandle loadStream(const std::string& path) override { return load(path, true); }

  void freeSound(SoundHandle sound) override {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) return;
    // Settling first lets a play that already ran out be reported as completed rather than as cut
    // off by the free.
    settle();
    for (int ch = 1; ch <= kAudioChannels; ++ch)
      if (playing_[ch] && playing_[ch]->sound == sound) end(ch, now(), false);
    sounds_.erase(it);
  }

  bool isLoaded(SoundHandle sound) const override { return sounds_.contains(sound.id); }

  double duration(SoundHandle sound) const override {
    auto it = sounds_.find(sound.id);
    return it == sounds_.end() ? 0 : it->second.duration;
  }

  size_t decodedBytes() const override {
    size_t bytes = 0;
    for (const auto& [id, s] : sounds_) bytes += s.decodedBytes;
    return bytes;
  }

  // [SECTION] Playing

  int play(SoundHandle sound, PlayParams params) override {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) {
      // The empty handle stays quiet here, as its failed load has already been reported.
      if (sound) diag("Audio: a freed sound cannot play");
      return 0;
    }
    const Sound& s = it->second;
    if (!playChannelValid(params.channel, s.stream)) return 0;
    // Must come before the channel is chosen: a play that ran out would otherwise be ended below
    // as replaced, not completed.
    settle();
    const double t = now();
    int ch = s.stream ? 1 : params.channel;
    if (ch == 0) ch = firstFree(t);
    if (ch == 0) return 0;
    if (playing_[ch]) end(ch, t, false);

    const double fadeIn = std::isfinite(params.fadeIn) ? std::max(0.0, params.fadeIn) : 0;
    const int loops = std::max(-1, params.loops);
    Play p;
    p.sound = sound;
    p.start = t;
    // A 1500 ms sound started at 1000 with `loops` 2 makes three passes and ends at 5500.
    p.end = loops < 0 ? kForever : t + s.duration * (loops + 1);
    p.fadeIn = fadeIn;
    p.onComplete = std::move(params.onComplete);
    // The index of the record pushed just below; setVolume() uses it to correct that record.
    p.record = plays_.size();
    playing_[ch] = std::move(p);
    plays_.push_back({sound, s.path, ch, loops, volumes_[ch], fadeIn, t});
    return ch;
  }

  void stop(int channel) override {
    if (!channelValid(channel, true)) return;
    settle();
    forChannels(channel, [&](int ch) {
      if (playing_[ch]) end(ch, now(), false);
    });
  }

  void fadeOut(int channel, double time) override {
    if (!channelValid(channel, true)) return;
    settle();
    const double t = now();
    forChannels(channel, [&](int ch) {
      auto& p = playing_[ch];
      if (!p || p->fadingOut) return;
      // Written as a negation so that NaN stops the play at once too, like zero and negative
      // times.
      if (!(time > 0)) {
        end(ch, t, false);
        return;
      }
      // Taken before `fadingOut` is set, because levelOf() would then use fade times that are not
      // filled in yet. A play halfway through its fade-in at volume 0.8 fades out from 0.4.
      p->fadeFrom = levelOf(ch, t);
      p->fadingOut = true;
      p->fadeStart = t;
      p->fadeEnd = t + time;
      // A fade never prolongs a play: one due to end at 3000 still ends then, even if its fade
      // runs to 5000.
      p->end = std::min(p->end, p->fadeEnd);
    });
  }

  bool isPlaying(int channel) const override {
    if (channel < 1 || channel > kAudioChannels) return false;
    return playing_[channel] && now() < playing_[channel]->end;
  }

  // [SECTION] Channels

  void setVolume(int channel, double volume) override {
    if (!channelValid(channel, false)) return;
    if (std::isnan(volume)) {
      diag("Audio: the volume of channel " + std::to_string(channel) + " must be a number");
      return;
    }
    volumes_[channel] = std::clamp(volume, 0.0, 1.0);
    // Set in the same instant as the start, the volume is what the play is first heard at.
    const auto& p = playing_[channel];
    // The kNoRecord test matters after clearPlays(), when the play has no entry left in `plays_`.
    if (p && p->record != kNoRecord && p->start == now()) plays_[p->record].volume = volumes_[channel];
  }

  double volume(int channel) const override {
    return channel >= 1 && channel <= kAudioChannels ? volumes_[channel] : 0;
  }

  // Plays already running on channels that become reserved go on; the count only affects the
  // search for free ones.
  int reserveChannels(int count) override { return reserved_ = std::clamp(count, 0, kAudioChannels); }
  int reservedChannels() const override { return reserved_; }

  int freeChannels() const override {
    int n = 0;
    for (int ch = reserved_ + 1; ch <= kAudioChannels; ++ch)
      if (!isPlaying(ch)) ++n;
    return n;
  }

  void pump() override {
    settle();
    std::vector<Ended> due;
    // Listeners may play or stop sounds, which appends to `ended_`; the swap keeps this loop's
    // vector from changing under it.
    due.swap(ended_);
    // settle() queues by channel, not by time. If channel 1 ran out at 900 and channel 2 at 500,
    // and both are noticed at 1000, the sort puts channel 2 first. Equal times keep their queued
    // order.
    std::stable_sort(due.begin(), due.end(), [](const Ended& a, const Ended& b) { return a.at < b.at; });
    for (auto& e : due)
      if (e.listener) e.listener(e.info);
  }

  // [SECTION] Recording

  const std::vector<PlayRecord>& plays() const override { return plays_; }
  void clearPlays() override {
    plays_.clear();
    // Running plays must forget their index, or a later setVolume() would write outside the
    // emptied list or into another play's record.
    for (auto& p : playing_)
      if (p) p->record = kNoRecord;
  }

  double level(int channel) const override {
    if (!isPlaying(channel)) return 0;
    return levelOf(channel, now());
  }

 private:
  static constexpr size_t kNoRecord = std::numeric_limits<size_t>::max();

  struct Sound {
    std::string path;
    double duration = 0;
    bool stream = false;
    // What the mixer would hold for it: nothing for a stream.
    size_t decodedBytes = 0;
  };
  // The three fade-out values mean something only while `fadingOut` is set. `end` is infinite for
  // an endless play until a fade-out gives it a limit.
  struct Play {
    SoundHandle sound;
    double start = 0, end = 0, fadeIn = 0;
    bool fadingOut = false;
    double fadeFrom = 0, fadeStart = 0, fadeEnd = 0;
    AudioEndListener onComplete;
    size_t record = kNoRecord;
  };
  struct Ended {
    double at;
    AudioEnd info;
    AudioEndListener listener;
  };

  double now() const { return clock_ ? clock_() : 0; }

  // One second of 22050 Hz sound has 22050 frames, which count as 44100 at the device's rate, so
  // 176400 bytes whatever the file's own channel count.
  SoundHandle load(const std::string& path, bool stream) {
    std::string error;
    const auto info = readSoundInfo(path, error);
    if (!info) {
      diag("Audio: cannot load \"" + path + "\": " + error);
      return {};
    }
    // Nothing is decoded here, but a sound loaded whole counts as the mixer holds it: converted to the
    // device's rate and format.
    const size_t bytes =
        stream ? 0 : size_t(std::llround(double(info->frames) * kAudioRate / info->rate)) * kAudioFrameBytes;
    const SoundHandle h{nextId_++};
    sounds_[h.id] = {path, info->duration, stream, bytes};
    return h;
  }

  template <class Fn>
  void forChannels(int channel, Fn fn) {
    if (channel != 0) return fn(channel);
    for (int ch = 1; ch <= kAudioChannels; ++ch) fn(ch);
  }

  // Gives 0 when every unreserved channel is busy, which play() passes on as its own failure
  // result.
  int firstFree(double t) const {
    for (int ch = reserved_ + 1; ch <= kAudioChannels; ++ch)
      if (!playing_[ch] || t >= playing_[ch]->end) return ch;
    return 0;
  }

  // The channel must hold a play. fadeOut() only accepts times above zero, so the division is
  // sound. From 0.8 with a fade from 1000 to 3000, the level at 2500 is 0.8 * 0.25 = 0.2. Volume
  // changes during a fade-out don't alter it.
  double levelOf(int ch, double t) const {
    const Play& p = *playing_[ch];
    if (p.fadingOut) return p.fadeFrom * std::clamp((p.fadeEnd - t) / (p.fadeEnd - p.fadeStart), 0.0, 1.0);
    double v = volumes_[ch];
    if (p.fadeIn > 0 && t < p.start + p.fadeIn) v *= (t - p.start) / p.fadeIn;
    return v;
  }

  // Ends the play on `ch` at time `at`; its listener waits for the next pump().
  void end(int ch, double at, bool completed) {
    Play& p = *playing_[ch];
    // A fade that reaches its end arrives here through settle() as completed; the `fadingOut` test
    // turns that into false. The listener is moved out before the play is reset.
    ended_.push_back({at, {ch, p.sound, completed && !p.fadingOut}, std::move(p.onComplete)});
    playing_[ch].reset();
  }

  // Plays whose time is up end at the moment they ran out, not when someone looks.
  void settle() {
    const double t = now();
    for (int ch = 1; ch <= kAudioChannels; ++ch)
      if (playing_[ch] && t >= playing_[ch]->end) end(ch, playing_[ch]->end, true);
  }

  std::function<double()> clock_;
  std::map<uint64_t, Sound> sounds_;
  // Starts at 1 because id 0 is the empty handle.
  uint64_t nextId_ = 1;
  // Indexed by channel number, as is `volumes_`; slot 0 is unused.
  std::array<std::optional<Play>, kAudioChannels + 1> playing_;
  std::array<double, kAudioChannels + 1> volumes_;
  int reserved_ = 0;
  std::vector<Ended> ended_;
  std::vector<PlayRecord> plays_;
};

}  // namespace

// An empty `clock` is accepted: time then stands at 0.
std::unique_ptr<RecordingAudio> makeRecordingAudio(std::function<double()> clock) {
  return std::make_unique<Recorder>(std::move(clock));
}

}  // namespace kx
