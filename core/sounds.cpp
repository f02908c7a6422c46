#include "core/sounds.h"

#include <cmath>
#include <map>

#include "core/globals.h"
#include "core/helpers.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace kx {

namespace {

// Reserved for music at start-up; a stream plays nowhere else.
constexpr int kMusicChannel = 1;

struct SoundEntry {
  // An effect, decoded whole; empty for music and for a file that could not be read.
  SoundHandle sound;
  // A music entry's file, opened as a stream each time it plays; empty when it could not be opened.
  std::string streamPath;
};

struct SoundRegistry {
  std::vector<std::string> soundList;
  std::map<std::string, SoundEntry, std::less<>> Sounds;
  std::map<std::string, int, std::less<>> sndPlaying;
  int soundsLoaded = 0;
  // Bumped by resetSounds, so that ends and delayed plays of an earlier run change nothing.
  unsigned generation = 0;
};

SoundRegistry registry;

// Called from the audio's pump when a play of `id` has ended.
void notePlayEnded(const std::string& id, unsigned generation) {
  if (generation != registry.generation) return;
  auto p = registry.sndPlaying.find(id);
  if (p != registry.sndPlaying.end() && p->second > 0) --p->second;
}

void playMusicEntry(Audio& audio, const std::string& id, const std::string& path) {
  if (audio.isPlaying(kMusicChannel)) return;
  const SoundHandle stream = audio.loadStream(path);
  if (!stream) return;
  audio.setVolume(kMusicChannel, Options.musicVolume);
  const unsigned generation = registry.generation;
  // The stream is the play's own: it goes when the play ends, however it ends.
  Audio* owner = &audio;
  const int channel = audio.play(
      stream, {.channel = kMusicChannel, .onComplete = [owner, id, generation](const AudioEnd& end) {
                 owner->freeSound(end.sound);
                 notePlayEnded(id, generation);
               }});
  if (channel == 0) {
    audio.freeSound(stream);
    return;
  }
  ++registry.sndPlaying[id];
}

}  // namespace

bool isMusic(std::string_view id) {
  return id == "TITLE" || id == "TRACK1" || id == "TRACK2" || id == "TRACK3" || id == "TRACK4";
}

const std::vector<std::string>& defaultSoundList() {
  static const std::vector<std::string> list = {
      "TICK|tick",
      "BRICKSET|brick_set",
      "BRICKTURN|brick_turn",
      "BRICKDROP|brick_drop",
      "LINEDROP|line_drop",
      "AUTOREMOVE|line_autoremove",
      "BRICKMOVE|brick_move",
      "LEVELUP|level_up",
      "NICE|nice",
      "ULTRA|ultra",
      "NEWBRICK|new_brick",
      "CHEERS|cheers",
      "HOVER|hover",
      "BUZZ|buzz",
      "PRESS|press",
      "PAUSE|pause",
      "RESUME|resume",
      "RANDOMBRICK|random_brick",
      "WOOSH1|woosh1",
      "WOOSH2|woosh2",
      "WOOSH3|woosh3",
      "WOOSH4|woosh4",
      "EXPLODE1|explode1",
      "ALARM|alarm",
      "BAM|doors_bam",
      "CASH|cash",
      "STEAM|doors_steam",
      "GAMEOVER|game_over",
      "GETREADY|get_ready",
      "CLACK1|clack1",
      "CLACK2|clack2",
      "CLACK3|clack3",
      "UFO|ufo",
      "TIME_OUT|time_out",
      "TITLE|title",
      "TRACK1|track_1",
      "TRACK2|track_2",
      "TRACK3|track_3",
      "TRACK4|track_4",
  };
  return list;
}

void setSoundList(std::vector<std::string> list) {
  registry.soundList = std::move(list);
}

int soundsLoaded() {
  return registry.soundsLoaded;
}
size_t soundListSize() {
  return registry.soundList.size();
}

bool loadNextSound() {
  ++registry.soundsLoaded;
  if (registry.soundsLoaded > int(registry.soundList.size())) return false;
  const std::string& line = registry.soundList[size_t(registry.soundsLoaded - 1)];
  const auto parts = explode("|", line);
  if (!parts || parts->size() != 2 || (*parts)[0].empty() || (*parts)[1].empty()) {
    diag("Sounds: the entry \"" + line + "\" is not IDENTIFIER|file");
    return true;  // the item is used up all the same
  }
  const std::string& id = (*parts)[0];
  SoundEntry entry;
  if (Engine* e = Engine::current()) {
    Audio& audio = e->audio();
    const std::string path = e->resourcePath("snd/" + (*parts)[1] + ".ogg");
    if (isMusic(id)) {
      // Decoded whole, the music would hold minutes of samples; a stream opened and closed again
      // checks the file the way the music reads it.
      if (const SoundHandle probe = audio.loadStream(path)) {
        audio.freeSound(probe);
        entry.streamPath = path;
      }
    } else {
      entry.sound = audio.loadSound(path);
    }
  }
  // A file that could not be read keeps its entry (the audio printed why); it just never plays.
  registry.Sounds[id] = std::move(entry);
  registry.sndPlaying[id] = 0;
  return true;
}

void playSound(const std::string& id, double delay, int cap) {
  Engine* e = Engine::current();
  if (!e) return;
  if (delay > 0) {
    // Mute, cap and free channels are judged when the sound is due, not now.
    const unsigned generation = registry.generation;
    timer.performWithDelay(delay, [id, cap, generation] {
      if (generation == registry.generation) playSound(id, 0, cap);
    });
    return;
  }
  auto it = registry.Sounds.find(id);
  if (it == registry.Sounds.end()) {
    diag("Sounds: \"" + id + "\" is not loaded");
    return;
  }
  const SoundEntry& entry = it->second;
  if (muted || (!entry.sound && entry.streamPath.empty())) return;
  Audio& audio = e->audio();
  // One stream at a time: a cap cannot matter to music.
  if (!entry.streamPath.empty()) return playMusicEntry(audio, id, entry.streamPath);
  if (audio.freeChannels() < 1) return;
  int& playing = registry.sndPlaying[id];
  if (cap > 0 && playing >= cap) return;

  const unsigned generation = registry.generation;
  const int channel = audio.play(
      entry.sound, {.onComplete = [id, generation](const AudioEnd&) { notePlayEnded(id, generation); }});
  if (channel == 0) return;
  ++playing;
  audio.setVolume(channel, Options.fxVolume);
}

int soundsPlaying(const std::string& id) {
  auto it = registry.sndPlaying.find(id);
  return it == registry.sndPlaying.end() ? 0 : it->second;
}

void resetSounds() {
  // The sounds themselves belong to the engine's audio and go with it.
  registry.soundList.clear();
  registry.Sounds.clear();
  registry.sndPlaying.clear();
  registry.soundsLoaded = 0;
  ++registry.generation;
}

}  // namespace kx
