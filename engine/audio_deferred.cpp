// The audio the engine hands out while its sound device opens on a thread of its own (see audio.h).
// Until the handover it keeps what the game asks of it; pump() on the main thread takes the device
// over, passes everything on, and from then on forwards every call.
// Handles given out before the handover carry kEarly in their id and stand for the device's handle of
// the same sound; the device's own handles pass through unchanged, so once ready from the start (the
// headless recorder) nothing is ever translated.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/audio_decode.h"
#include "engine/loaded_library.h"
#include "engine/log.h"

namespace kx {

namespace {

constexpr uint64_t kEarly = uint64_t(1) << 63;

class Deferred final : public DeferredAudio {
 public:
  Deferred(std::function<std::unique_ptr<Audio>()> open,
           std::function<std::unique_ptr<RecordingAudio>()> silent)
      : open_(std::move(open)), silent_(std::move(silent)) {
    volumes_.fill(1);
    if (!open_) takeOver(nullptr);
  }

  void beginOpening() override {
    if (device_ || opening_.joinable()) return;
    opening_ = std::thread([this, open = std::move(open_)] {
      std::unique_ptr<Audio> device = open();
      endLibraryThread();
      std::lock_guard lock(mutex_);
      opened_ = std::move(device);
      done_.store(true, std::memory_order_release);
    });
  }

  ~Deferred() override {
    if (opening_.joinable()) opening_.join();
    // Ends not yet told are dropped with the audio, as the device drops its own.
    device_.reset();
  }

  bool ready() const override { return device_ != nullptr; }

  void waitReady() override {
    if (device_) return;
    beginOpening();
    opening_.join();
    std::lock_guard lock(mutex_);
    takeOver(std::move(opened_));
  }

  RecordingAudio* recorder() const override { return recorder_; }

  const char* name() const override { return device_ ? device_->name() : "opening"; }

  // [SECTION] Sounds

  SoundHandle loadSound(const std::string& path) override { return load(path, false); }
  SoundHandle loadStream(const std::string& path) override { return load(path, true); }

  void freeSound(SoundHandle sound) override {
    if (device_) {
      device_->freeSound(deviceHandle(sound));
      if (sound.id & kEarly) taken_.erase(sound.id);
      return;
    }
    if (held_ && held_->sound == sound) dropHeld();
    early_.erase(sound.id);
  }

  bool isLoaded(SoundHandle sound) const override {
    if (device_) return device_->isLoaded(deviceHandle(sound));
    return early_.contains(sound.id);
  }

  double duration(SoundHandle sound) const override {
    if (device_) return device_->duration(deviceHandle(sound));
    auto it = early_.find(sound.id);
    return it == early_.end() ? 0 : it->second.duration;
  }

  // Nothing is decoded before the device is there.
  size_t decodedBytes() const override { return device_ ? device_->decodedBytes() : 0; }

  // [SECTION] Playing

  int play(SoundHandle sound, PlayParams params) override {
    if (device_) {
      if (!(sound.id & kEarly)) return device_->play(sound, std::move(params));
      if (!taken_.contains(sound.id)) {
        diag("Audio: a freed sound cannot play");
        return 0;
      }
      params.onComplete = tellAs(sound, std::move(params.onComplete));
      return device_->play(deviceHandle(sound), std::move(params));
    }
    auto it = early_.find(sound.id);
    if (it == early_.end()) {
      if (sound) diag("Audio: a freed sound cannot play");
      return 0;
    }
    if (!playChannelValid(params.channel, it->second.stream)) return 0;
    if (!it->second.stream) {
      // A sound on a chosen channel 1 would end the stream there.
      if (params.channel == 1) dropHeld();
      return 0;
    }
    dropHeld();
    held_ = Held{sound, std::max(-1, params.loops), params.fadeIn, std::move(params.onComplete)};
    return 1;
  }

  void stop(int channel) override {
    if (device_) return device_->stop(channel);
    if (channelValid(channel, true) && channel <= 1) dropHeld();
  }

  // A stream that has not started yet has nothing to fade: it goes at once.
  void fadeOut(int channel, double time) override {
    if (device_) return device_->fadeOut(channel, time);
    if (channelValid(channel, true) && channel <= 1) dropHeld();
  }

  bool isPlaying(int channel) const override {
    if (device_) return device_->isPlaying(channel);
    return channel == 1 && held_.has_value();
  }

  // [SECTION] Channels

  void setVolume(int channel, double volume) override {
    if (device_) return device_->setVolume(channel, volume);
    if (!channelValid(channel, false)) return;
    if (std::isnan(volume)) {
      diag("Audio: the volume of channel " + std::to_string(channel) + " must be a number");
      return;
    }
    volumes_[channel] = std::clamp(volume, 0.0, 1.0);
  }

  double volume(int channel) const override {
    if (device_) return device_->volume(channel);
    return channel >= 1 && channel <= kAudioChannels ? volumes_[channel] : 0;
  }

  int reserveChannels(int count) override {
    if (device_) return device_->reserveChannels(count);
    return reserved_ = std::clamp(count, 0, kAudioChannels);
  }

  int reservedChannels() const override { return device_ ? device_->reservedChannels() : reserved_; }

  int freeChannels() const override {
    if (device_) return device_->freeChannels();
    int n = 0;
    for (int ch = reserved_ + 1; ch <= kAudioChannels; ++ch)
      if (!isPlaying(ch)) ++n;
    return n;
  }

  void pump() override {
    if (!device_ && done_.load(std::memory_order_acquire)) waitReady();
    if (device_) device_->pump();
    std::vector<Told> due;
    due.swap(ends_);
    for (auto& e : due)
      if (e.listener) e.listener(e.end);
  }

 private:
  struct Early {
    std::string path;
    bool stream = false;
    double duration = 0;
  };
  // The stream played before the handover, waiting to start.
  struct Held {
    SoundHandle sound;
    int loops = 0;
    double fadeIn = 0;
    AudioEndListener onComplete;
  };
  struct Told {
    AudioEndListener listener;
    AudioEnd end;
  };

  SoundHandle load(const std::string& path, bool stream) {
    if (device_) return stream ? device_->loadStream(path) : device_->loadSound(path);
    std::string error;
    const auto info = readSoundInfo(path, error);
    if (!info) {
      diag("Audio: cannot load \"" + path + "\": " + error);
      return {};
    }
    const SoundHandle h{kEarly | nextEarly_++};
    early_[h.id] = {path, stream, info->duration};
    return h;
  }

  SoundHandle deviceHandle(SoundHandle sound) const {
    if (!(sound.id & kEarly)) return sound;
    auto it = taken_.find(sound.id);
    return it == taken_.end() ? SoundHandle{} : it->second;
  }

  // The listener hears of the play by the handle it was started with.
  static AudioEndListener tellAs(SoundHandle sound, AudioEndListener listener) {
    if (!listener) return listener;
    return [sound, listener = std::move(listener)](const AudioEnd& e) {
      AudioEnd mine = e;
      mine.sound = sound;
      listener(mine);
    };
  }

  void dropHeld() {
    if (!held_) return;
    ends_.push_back({std::move(held_->onComplete), {1, held_->sound, false}});
    held_.reset();
  }

  // Everything kept so far goes to the device (or, without one, to the silent audio), in the order it
  // was asked for: the channels' settings, the sounds, then the waiting stream.
  void takeOver(std::unique_ptr<Audio> device) {
    if (!device) {
      auto r = silent_();
      recorder_ = r.get();
      device = std::move(r);
    }
    device_ = std::move(device);
    device_->reserveChannels(reserved_);
    for (int ch = 1; ch <= kAudioChannels; ++ch) device_->setVolume(ch, volumes_[ch]);
    // The map's order is the order of loading; a file the device cannot decode is said by the device.
    for (auto& [id, e] : early_)
      taken_[id] = e.stream ? device_->loadStream(e.path) : device_->loadSound(e.path);
    early_.clear();
    if (held_) {
      Held h = std::move(*held_);
      held_.reset();
      const AudioEndListener listener = tellAs(h.sound, std::move(h.onComplete));
      const int ch =
          device_->play(deviceHandle(h.sound),
                        {.channel = 1, .loops = h.loops, .fadeIn = h.fadeIn, .onComplete = listener});
      // It was said to be playing, so a start that fails still owes the listener its end.
      if (ch == 0) ends_.push_back({listener, {1, h.sound, false}});
    }
  }

  std::function<std::unique_ptr<Audio>()> open_;
  std::function<std::unique_ptr<RecordingAudio>()> silent_;
  std::unique_ptr<Audio> device_;
  RecordingAudio* recorder_ = nullptr;

  // The opening thread hands its result over through these.
  std::thread opening_;
  std::mutex mutex_;
  std::unique_ptr<Audio> opened_;
  std::atomic<bool> done_{false};

  // Kept until the handover.
  std::map<uint64_t, Early> early_;
  uint64_t nextEarly_ = 1;
  std::array<double, kAudioChannels + 1> volumes_;
  int reserved_ = 0;
  std::optional<Held> held_;

  // Handles given out early, and the device's handles for them.
  std::map<uint64_t, SoundHandle> taken_;
  // Ends of early plays, told at the next pump().
  std::vector<Told> ends_;
};

}  // namespace

std::unique_ptr<DeferredAudio> makeDeferredAudio(std::function<std::unique_ptr<Audio>()> open,
                                                 std::function<std::unique_ptr<RecordingAudio>()> silent) {
  return std::make_unique<Deferred>(std::move(open), std::move(silent));
}

}  // namespace kx
