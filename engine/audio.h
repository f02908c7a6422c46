// Audio: 32 channels numbered from 1, sounds decoded whole, and one music stream that always plays on
// channel 1. Two implementations behind one interface: SDL_mixer for the window build, and a recorder
// for headless runs that plays nothing, keeps a list of what was played and ends every sound by its
// clock after the sound's real duration.
// End notices never run on the audio thread: pump(), called once per frame, delivers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx {

inline constexpr int kAudioChannels = 32;
// The device's format: 44100 Hz, stereo, 16-bit samples. Sounds loaded whole are held in it.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioFrameBytes = 4;

// A loaded sound or stream. Ids are never reused, so a handle kept after freeSound() stays invalid and
// plays nothing; the empty handle is what a failed load gives.
struct SoundHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SoundHandle&) const = default;
};

// What a play's listener hears when the play ends.
struct AudioEnd {
  int channel = 0;
  SoundHandle sound;
  // True when the sound ran to its end; false when it was stopped, faded out, freed or replaced by
  // another play on its channel.
  bool completed = false;
};
using AudioEndListener = std::function<void(const AudioEnd&)>;

struct PlayParams {
  // 1..32; 0 takes the first free channel above the reserved ones.
  int channel = 0;
  // Repeats after the first pass: 0 plays once, 2 plays three times, -1 repeats until stopped.
  int loops = 0;
  // Milliseconds from silence up to the channel's volume.
  double fadeIn = 0;
  // Called once, from pump(), when the play ends. A play that did not start never calls it.
  AudioEndListener onComplete;
};

class Audio {
 public:
  virtual ~Audio() = default;
  virtual const char* name() const = 0;

  // [SECTION] Sounds
  // A sound decoded whole into memory. A missing or unreadable file gives the empty handle and one
  // diagnostic line.
  virtual SoundHandle loadSound(const std::string& path) = 0;
  // Music that is decoded while it plays. It plays only on channel 1, one stream at a time.
  virtual SoundHandle loadStream(const std::string& path) = 0;
  // Stops every channel playing it, then releases it. An empty or already freed handle is ignored.
  virtual void freeSound(SoundHandle sound) = 0;
  virtual bool isLoaded(SoundHandle sound) const = 0;
  // Milliseconds of one pass; 0 when the handle is not loaded.
  virtual double duration(SoundHandle sound) const = 0;
  // Bytes of samples held by the sounds loaded whole, in the device's format. Streams count nothing:
  // they decode while they play.
  virtual size_t decodedBytes() const = 0;

  // [SECTION] Playing
  // Starts the sound and returns its channel, or 0 when no channel was free, the channel is out of
  // range or the sound is not loaded. A chosen channel that is busy is stopped first. A stream always
  // goes to channel 1 (channel 0 or 1 may be asked for) and stops whatever plays there.
  virtual int play(SoundHandle sound, PlayParams params = {}) = 0;
  // Channel 0 means every channel.
  virtual void stop(int channel) = 0;
  // From the current level down to silence over `time` ms, then stopped. A channel that is already
  // fading out keeps its fade. Channel 0 means every channel.
  virtual void fadeOut(int channel, double time) = 0;
  virtual bool isPlaying(int channel) const = 0;

  // [SECTION] Channels
  // 0..1, kept by the channel across plays; channel 1's volume is also the stream's.
  virtual void setVolume(int channel, double volume) = 0;
  virtual double volume(int channel) const = 0;
  // Channels 1..count are taken only when asked for by number. Returns the count kept (0..32).
  virtual int reserveChannels(int count) = 0;
  virtual int reservedChannels() const = 0;
  // Channels above the reserved ones that are not playing.
  virtual int freeChannels() const = 0;

  // Calls the listeners of the plays that ended since the last call, in the order they ended. Ends
  // caused while it runs (a listener that stops a channel) wait for the next call.
  virtual void pump() = 0;
};

// [SECTION] The recorder

struct PlayRecord {
  SoundHandle sound;
  std::string path;
  int channel = 0;
  int loops = 0;
  // The channel's volume when the sound started; a volume set at the same clock reading as the start
  // counts, because nothing has been heard yet.
  double volume = 1;
  double fadeIn = 0;
  // Clock reading at the start.
  double time = 0;
};

class RecordingAudio : public Audio {
 public:
  // Every play that started, oldest first.
  virtual const std::vector<PlayRecord>& plays() const = 0;
  virtual void clearPlays() = 0;
  // What the channel sounds like now: its volume times any fade, 0 when it is silent.
  virtual double level(int channel) const = 0;
};

// [SECTION] The device opened on a thread

// Opening a sound device takes its time (without a sound card, ~100 ms of probing the sound server and
// ALSA), so the engine opens it on a thread of its own once the game has shown its first frame, and
// takes it over in the first pump() after it is there. Until then:
//   - sounds load at once as far as the recorder checks them (a missing or broken file gives the empty
//     handle); the device decodes them when it takes over, and the handles stay good;
//   - channel volumes and the reservation are kept and passed on;
//   - an effect played is not heard: play() gives 0, as when no channel is free;
//   - a stream played waits on channel 1 (isPlaying(1) is true) and starts when the device does, unless
//     it is stopped, faded, freed or replaced first (its listener then hears "not completed").
// When there is no device the silent audio takes over in the same way: the game runs silent.
class DeferredAudio : public Audio {
 public:
  // Whether the device (or the silent audio) has taken over.
  virtual bool ready() const = 0;
  // Starts opening the device on its thread (once; later calls do nothing).
  virtual void beginOpening() = 0;
  // Begins the opening if need be, waits for it to finish and takes over now.
  virtual void waitReady() = 0;
  // The recorder when sound is recorded rather than played (once taken over), else nullptr.
  virtual RecordingAudio* recorder() const = 0;
};

// `open` runs on a thread of its own from beginOpening() on and gives the device's audio, or nullptr
// when there is none (it says why itself); `silent` then gives the recorder. Without `open` the
// recorder is there at once.
std::unique_ptr<DeferredAudio> makeDeferredAudio(std::function<std::unique_ptr<Audio>()> open,
                                                 std::function<std::unique_ptr<RecordingAudio>()> silent);

// [SECTION] Shared by the implementations

// Whether a play may ask for `channel` (1..32, or 0 for any free one; a stream only 0 or 1). One
// diagnostic line when not.
bool playChannelValid(int channel, bool stream);
// Whether `channel` names a channel (1..32; 0 too, for "every channel", where `allowAll`). One
// diagnostic line when not.
bool channelValid(int channel, bool allowAll);

// Opens the sound device in the format above. Nullptr, with the reason in `why`, when there is no device
// or another mixer is open (SDL_mixer has one set of channels per process). Any thread may open it, but
// from then on only the thread that uses it.
std::unique_ptr<Audio> makeMixerAudio(std::string& why);
// Plays nothing; `clock` gives the time in ms (the engine's frame clock, or a test's own).
std::unique_ptr<RecordingAudio> makeRecordingAudio(std::function<double()> clock);

}  // namespace kx
