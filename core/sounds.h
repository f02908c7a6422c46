// The sound registry: every effect loaded whole at start-up (one per loader frame) and played by
// identifier through playSound, which delays, caps copies, obeys `muted` and applies fxVolume. The music
// entries are only checked at start-up: they stream from their files when played.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The 39 entries "IDENTIFIER|file" in loading order; files are "snd/" + file + ".ogg".
const std::vector<std::string>& defaultSoundList();

// The title's music and the four game tracks.
bool isMusic(std::string_view id);

void setSoundList(std::vector<std::string> list);
// Loads the next entry (a music entry's file is opened as a stream and closed again, so that a broken
// file shows at start-up); false once the list is used up.
bool loadNextSound();
int soundsLoaded();
size_t soundListSize();

// Starts the sound on a free unreserved channel unless muted, no channel is free, or `cap` copies
// (when cap > 0) already play; a delay postpones the whole decision. A music entry streams once on
// channel 1 at the music volume, and only when channel 1 is silent: it never cuts other music.
void playSound(const std::string& id, double delay = 0, int cap = 0);

// How many copies of a sound play now (0 for an unknown identifier).
int soundsPlaying(const std::string& id);

// Forgets every loaded sound and the list (for a fresh start of the app).
void resetSounds();

}  // namespace kx
