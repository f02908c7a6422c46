// The sound registry: every effect loaded whole at start-up (one per loader frame) and played by
// identifier through playSound, which delays, caps copies, obeys `muted` and applies fxVolume.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The 39 entries "IDENTIFIER|file" in loading order; files are "snd/" + file + ".ogg".
const std::vector<std::string>& defaultSoundList();

void setSoundList(std::vector<std::string> list);
// Loads the next entry; false once the list is used up.
bool loadNextSound();
int soundsLoaded();
size_t soundListSize();

// Starts the sound on a free unreserved channel unless muted, no channel is free, or `cap` copies
// (when cap > 0) already play; a delay postpones the whole decision.
void playSound(const std::string& id, double delay = 0, int cap = 0);

// How many copies of a sound play now (0 for an unknown identifier).
int soundsPlaying(const std::string& id);

// Forgets every loaded sound and the list (for a fresh start of the app).
void resetSounds();

}  // namespace kx
