// SDL_mixer behind the Audio interface. Our channel n is mixer channel n - 1; channel 1 also carries the
// music stream, which SDL_mixer plays beside its channels rather than on one.
// SDL_mixer is loaded when the device opens, not linked: with its decoders and synthesisers it brings
// some twenty libraries, whose loading would otherwise come before main on every start (~8 ms), while
// the device opens on a thread of its own anyway.
// SDL_mixer reports ends on the audio thread (on the caller's thread when we halt). Its hooks here only
// count the ends in atomics; pump() turns the counts into listener calls on the main thread. Nothing of
// ours is locked around a Mix_* call, and no Mix_* call is made from a hook.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <string>

#include "engine/audio.h"
#include "engine/loaded_library.h"
#include "engine/log.h"

namespace kx {

namespace {

// [SECTION] The library

// SDL_mixer 2's name on Linux.
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// Every function of SDL_mixer used here; the table below holds them as `mix.Name`.
// clang-format off
#define KX_MIXER_FUNCTIONS(X)                                                                                  \
  X(Init) X(Quit) X(OpenAudioDevice) X(CloseAudio) X(QuerySpec) X(AllocateChannels) X(ReserveChannels)        \
  X(Volume) X(VolumeMusic) X(ChannelFinished) X(HookMusicFinished) X(LoadWAV_RW) X(LoadMUS_RW) X(FreeChunk)  \
  X(FreeMusic) X(MusicDuration) X(GetChunk) X(PlayChannelTimed) X(FadeInChannelTimed) X(PlayMusic)            \
  X(FadeInMusic) X(HaltChannel) X(HaltMusic) X(FadeOutChannel) X(FadeOutMusic) X(FadingChannel) X(Playing)    \
  X(PlayingMusic)
// clang-format on

struct MixerLibrary {
#define KX_MIXER_POINTER(name) decltype(&Mix_##name) name = nullptr;
  KX_MIXER_FUNCTIONS(KX_MIXER_POINTER)
#undef KX_MIXER_POINTER
};

// Filled before any mixer exists.
MixerLibrary mix;
LoadedLibrary mixerLibrary{kMixerLibrary};

bool loadMixerLibrary(std::string& why) {
  return mixerLibrary.load(
      [](void* library, std::string& missing) {
#define KX_MIXER_LOAD(name) \
  if (!takeLibraryFunction(library, "Mix_" #name, mix.name, missing)) return;
        KX_MIXER_FUNCTIONS(KX_MIXER_LOAD)
#undef KX_MIXER_LOAD
      },
      why);
}

// [SECTION] The mixer

// Written by the hooks. Slot n counts the ends on channel n; slot 0 counts the music's ends.
struct EndBoard {
  std::array<std::atomic<uint32_t>, kAudioChannels + 1> ended{};
  // Order of the latest end per slot, so that one frame's ends are told in the order they came.
  std::array<std::atomic<uint64_t>, kAudioChannels + 1> order{};
  std::atomic<uint64_t> next{1};

  void note(int slot) {
    order[slot].store(next.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
    ended[slot].fetch_add(1, std::memory_order_release);
  }
};

// SDL_mixer's hooks take no user data; one mixer is open at a time.
std::atomic<EndBoard*> openBoard{nullptr};

void SDLCALL onChannelDone(int mixChannel) {
  EndBoard* b = openBoard.load(std::memory_order_acquire);
  if (b && mixChannel >= 0 && mixChannel < kAudioChannels) b->note(mixChannel + 1);
}

void SDLCALL onMusicDone() {
  if (EndBoard* b = openBoard.load(std::memory_order_acquire)) b->note(0);
}

int mixVolume(double v) {
  return int(std::lround(v * MIX_MAX_VOLUME));
}

class Mixer final : public Audio {
 public:
  Mixer() { volumes_.fill(1); }

  bool open(std::string& why) {
    // The window sets the name before the device opens on its thread; setting a hint there could race
    // with the main thread reading hints.
    if (!SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME)) SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Korvalux");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    subsystem_ = true;
    if (!(mix.Init(MIX_INIT_OGG) & MIX_INIT_OGG))
      diag(std::string("Audio: no Ogg Vorbis decoder: ") + Mix_GetError());
    if (mix.OpenAudioDevice(kAudioRate, MIX_DEFAULT_FORMAT, 2, 1024, nullptr, 0) != 0) {
      why = Mix_GetError();
      return false;
    }
    opened_ = true;
    mix.AllocateChannels(kAudioChannels);
    mix.ReserveChannels(0);
    mix.Volume(-1, MIX_MAX_VOLUME);
    mix.VolumeMusic(MIX_MAX_VOLUME);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    mix.QuerySpec(&freq, &format, &channels);
    bytesPerMs_ = freq * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
    openBoard.store(&board_, std::memory_order_release);
    mix.ChannelFinished(onChannelDone);
    mix.HookMusicFinished(onMusicDone);
    return true;
  }

  ~Mixer() override {
    if (opened_) {
      mix.ChannelFinished(nullptr);
      mix.HookMusicFinished(nullptr);
      mix.HaltChannel(-1);
      mix.HaltMusic();
      for (auto& [id, s] : sounds_) release(s);
      mix.CloseAudio();
    }
    if (opened_ || subsystem_) mix.Quit();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EndBoard* mine = &board_;
    openBoard.compare_exchange_strong(mine, nullptr);
  }

  const char* name() const override { return "mixer"; }

  // [SECTION] Sounds

  SoundHandle loadSound(const std::string& path) override {
    SDL_RWops* file = openFile(path);
    if (!file) return {};
    Mix_Chunk* chunk = mix.LoadWAV_RW(file, 1);
    if (!chunk) {
      diag("Audio: cannot load \"" + path + "\": " + Mix_GetError());
      return {};
    }
    if (chunk->alen == 0) {
      mix.FreeChunk(chunk);
      diag("Audio: cannot load \"" + path + "\": no samples");
      return {};
    }
    const SoundHandle h{nextId_++};
    sounds_[h.id] = {chunk, nullptr, bytesPerMs_ > 0 ? chunk->alen / bytesPerMs_ : 0};
    return h;
  }

  SoundHandle loadStream(const std::string& path) override {
    SDL_RWops* file = openFile(path);
    if (!file) return {};
    // The stream keeps the file open while it plays and closes it when freed.
    Mix_Music* music = mix.LoadMUS_RW(file, 1);
    if (!music) {
      diag("Audio: cannot load \"" + path + "\": " + Mix_GetError());
      return {};
    }
    const double seconds = mix.MusicDuration(music);
    if (seconds == 0) {
      mix.FreeMusic(music);
      diag("Audio: cannot load \"" + path + "\": no samples");
      return {};
    }
    const SoundHandle h{nextId_++};
    sounds_[h.id] = {nullptr, music, seconds > 0 ? seconds * 1000 : 0};
    return h;
  }

  void freeSound(SoundHandle sound) override {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) return;
    if (it->second.music) {
      if (currentMusic_ == sound.id) haltMusic();
    } else {
      // Halted here, not by Mix_FreeChunk, so that each end is counted exactly once.
      for (int ch = 1; ch <= kAudioChannels; ++ch)
        if (mix.GetChunk(ch - 1) == it->second.chunk) haltChannel(ch);
    }
    release(it->second);
    sounds_.erase(it);
  }

  bool isLoaded(SoundHandle sound) const override { return sounds_.contains(sound.id); }

  double duration(SoundHandle sound) const override {
    auto it = sounds_.find(sound.id);
    return it == sounds_.end() ? 0 : it->second.duration;
  }

  size_t decodedBytes() const override {
    size_t bytes = 0;
    for (const auto& [id, s] : sounds_)
      if (s.chunk) bytes += s.chunk->alen;
    return bytes;
  }

  // [SECTION] Playing

  int play(SoundHandle sound, PlayParams params) override {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) {
      if (sound) diag("Audio: a freed sound cannot play");
      return 0;
    }
    const Loaded& s = it->second;
    if (!playChannelValid(params.channel, s.music)) return 0;
    int ch = s.music ? 1 : params.channel;
    if (ch == 0) ch = firstFree();
    if (ch == 0) return 0;

    const int fadeIn = std::isfinite(params.fadeIn) ? std::max(0, int(std::lround(params.fadeIn))) : 0;
    const int loops = std::max(-1, params.loops);
    // A channel holds one sound: whatever plays there ends first, the stream included.
    haltChannel(ch);
    if (ch == 1) haltMusic();

    if (s.music) {
      // SDL_mixer counts plays of music, not repeats.
      const int plays = loops < 0 ? -1 : loops + 1;
      mix.VolumeMusic(mixVolume(volumes_[1]));
      const int rc = fadeIn > 0 ? mix.FadeInMusic(s.music, plays, fadeIn) : mix.PlayMusic(s.music, plays);
      if (rc != 0) {
        diag(std::string("Audio: cannot play a stream: ") + Mix_GetError());
        return 0;
      }
      currentMusic_ = sound.id;
      started_[0].push_back({sound, std::move(params.onComplete)});
      return 1;
    }
    mix.Volume(ch - 1, mixVolume(volumes_[ch]));
    const int rc = fadeIn > 0 ? mix.FadeInChannelTimed(ch - 1, s.chunk, loops, fadeIn, -1)
                              : mix.PlayChannelTimed(ch - 1, s.chunk, loops, -1);
    if (rc < 0) {
      diag(std::string("Audio: cannot play a sound: ") + Mix_GetError());
      return 0;
    }
    started_[ch].push_back({sound, std::move(params.onComplete)});
    return ch;
  }

  void stop(int channel) override {
    if (!channelValid(channel, true)) return;
    forChannels(channel, [&](int ch) {
      haltChannel(ch);
      if (ch == 1) haltMusic();
    });
  }

  void fadeOut(int channel, double time) override {
    if (!channelValid(channel, true)) return;
    const int ms = std::isfinite(time) ? int(std::lround(time)) : 0;
    if (ms <= 0) return stop(channel);
    forChannels(channel, [&](int ch) {
      if (mix.Playing(ch - 1) && !started_[ch].empty() && !started_[ch].back().fadingOut) {
        started_[ch].back().fadingOut = true;
        // SDL_mixer ignores the fade of a channel at volume 0; it must still end on time.
        if (mix.FadeOutChannel(ch - 1, ms) == 0) haltAt_[ch] = SDL_GetTicks64() + Uint64(ms);
      }
      if (ch == 1 && mix.PlayingMusic() && !started_[0].empty() && !started_[0].back().fadingOut) {
        started_[0].back().fadingOut = true;
        mix.FadeOutMusic(ms);
      }
    });
  }

  bool isPlaying(int channel) const override {
    if (channel < 1 || channel > kAudioChannels) return false;
    return mix.Playing(channel - 1) || (channel == 1 && mix.PlayingMusic());
  }

  // [SECTION] Channels

  void setVolume(int channel, double volume) override {
    if (!channelValid(channel, false)) return;
    if (std::isnan(volume)) {
      diag("Audio: the volume of channel " + std::to_string(channel) + " must be a number");
      return;
    }
    volumes_[channel] = std::clamp(volume, 0.0, 1.0);
    // During a channel fade SDL_mixer overwrites this; pump() sets it again once the fade is over.
    mix.Volume(channel - 1, mixVolume(volumes_[channel]));
    if (channel == 1) mix.VolumeMusic(mixVolume(volumes_[1]));
  }

  double volume(int channel) const override {
    return channel >= 1 && channel <= kAudioChannels ? volumes_[channel] : 0;
  }

  int reserveChannels(int count) override {
    reserved_ = std::clamp(count, 0, kAudioChannels);
    mix.ReserveChannels(reserved_);
    return reserved_;
  }
  int reservedChannels() const override { return reserved_; }

  int freeChannels() const override {
    int n = 0;
    for (int ch = reserved_ + 1; ch <= kAudioChannels; ++ch)
      if (!isPlaying(ch)) ++n;
    return n;
  }

  void pump() override {
    const Uint64 now = SDL_GetTicks64();
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
      if (haltAt_[ch] && now >= haltAt_[ch]) haltChannel(ch);
      // A fade-in ends at the volume the channel had when it began; later settings win here.
      const int want = mixVolume(volumes_[ch]);
      if (mix.FadingChannel(ch - 1) == MIX_NO_FADING && mix.Volume(ch - 1, -1) != want)
        mix.Volume(ch - 1, want);
    }

    struct Ended {
      uint64_t order;
      AudioEnd info;
      AudioEndListener listener;
    };
    std::vector<Ended> due;
    for (int slot = 0; slot <= kAudioChannels; ++slot) {
      const uint32_t count = board_.ended[slot].load(std::memory_order_acquire);
      const uint64_t order = board_.order[slot].load(std::memory_order_relaxed);
      for (; seen_[slot] != count; ++seen_[slot]) {
        if (started_[slot].empty()) continue;
        Started p = std::move(started_[slot].front());
        started_[slot].pop_front();
        if (slot == 0 && started_[0].empty() && currentMusic_ == p.sound.id) currentMusic_ = 0;
        due.push_back(
            {order, {slot == 0 ? 1 : slot, p.sound, !p.stopped && !p.fadingOut}, std::move(p.onComplete)});
      }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Ended& a, const Ended& b) { return a.order < b.order; });
    for (auto& e : due)
      if (e.listener) e.listener(e.info);
  }

 private:
  struct Loaded {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    double duration = 0;
  };
  struct Started {
    SoundHandle sound;
    AudioEndListener onComplete;
    bool stopped = false;
    bool fadingOut = false;
  };

  // Opened here so that a missing file is reported as such, not as a decoder's complaint.
  static SDL_RWops* openFile(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) diag("Audio: cannot load \"" + path + "\": cannot open the file");
    return file;
  }

  template <class Fn>
  void forChannels(int channel, Fn fn) {
    if (channel != 0) return fn(channel);
    for (int ch = 1; ch <= kAudioChannels; ++ch) fn(ch);
  }

  // Chosen here rather than by SDL_mixer, which would give channel 1 to a sound while the stream plays.
  int firstFree() const {
    for (int ch = reserved_ + 1; ch <= kAudioChannels; ++ch)
      if (!isPlaying(ch)) return ch;
    return 0;
  }

  // The sound on mixer channel ch - 1 (not the stream). Its end is counted by the hook.
  void haltChannel(int ch) {
    haltAt_[ch] = 0;
    if (!mix.Playing(ch - 1)) return;
    if (!started_[ch].empty()) started_[ch].back().stopped = true;
    mix.HaltChannel(ch - 1);
  }

  // Halting before anything else also keeps Mix_PlayMusic and Mix_FreeMusic from waiting out a fade.
  void haltMusic() {
    if (!mix.PlayingMusic()) {
      // A stream may have just ended by itself; halting then reports nothing.
      mix.HaltMusic();
      return;
    }
    if (!started_[0].empty()) started_[0].back().stopped = true;
    mix.HaltMusic();
  }

  static void release(Loaded& s) {
    if (s.chunk) mix.FreeChunk(s.chunk);
    if (s.music) mix.FreeMusic(s.music);
    s = {};
  }

  EndBoard board_;
  bool subsystem_ = false, opened_ = false;
  double bytesPerMs_ = 0;
  std::map<uint64_t, Loaded> sounds_;
  uint64_t nextId_ = 1;
  std::array<std::deque<Started>, kAudioChannels + 1> started_;
  std::array<uint32_t, kAudioChannels + 1> seen_{};
  std::array<double, kAudioChannels + 1> volumes_;
  std::array<Uint64, kAudioChannels + 1> haltAt_{};
  int reserved_ = 0;
  uint64_t currentMusic_ = 0;
};

}  // namespace

std::unique_ptr<Audio> makeMixerAudio(std::string& why) {
  if (openBoard.load(std::memory_order_acquire)) {
    why = "a mixer is already open";
    return nullptr;
  }
  if (!loadMixerLibrary(why)) return nullptr;
  auto mixer = std::make_unique<Mixer>();
  if (!mixer->open(why)) return nullptr;
  return mixer;
}

}  // namespace kx
