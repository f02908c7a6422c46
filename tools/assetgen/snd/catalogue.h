// Every file the generator writes, with the recipe that makes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/snd/dsp.h"

namespace kx::snd {

struct Recipe {
  std::string file;  // written as snd/<file>.ogg
  // Exactly one of the two is set: a mono effect or a stereo piece of music.
  std::function<Mono()> effect;
  int song = -1;
  double trimDb = 0.0;     // effects only: offset from the common loudness
  bool loops = false;      // played looped: no fades, the edges already join
};

const std::vector<Recipe>& catalogue();

// Renders and encodes one entry into folder/<file>.ogg.
bool makeFile(const Recipe& recipe, const std::string& folder);

}  // namespace kx::snd
