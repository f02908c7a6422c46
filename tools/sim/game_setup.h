// Sim steps that arrange a game in progress, so that a script can show or check a given moment
// (a four-row clear, a stage-up) without playing up to it:
//
//   well ROW PATTERN      row ROW (0 at the top) of the well: ten characters, "." empty, "#" filled
//   brick TYPE [COL ROW]  the falling brick becomes catalogue brick TYPE, unturned, at its spawn
//                         place or with its pivot at (COL, ROW)
//   game-set FIELD VALUE  a number of the game: level (1..999), lines (0..9999), score (whole numbers),
//                         fallInterval (ms between timed steps down; a large value holds the brick
//                         where it is), lastLineTime (ms before now of the previous clearing)
#pragma once

#include <string>

#include "tools/sim/args.h"

namespace kx::sim {

// Carries out step `cmd` (one of the above) with its arguments; false, with the problem in `args`,
// when it cannot, and then the game is as it was.
bool runGameSetupStep(const std::string& cmd, Args& args);

}  // namespace kx::sim
