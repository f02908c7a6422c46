// Sim steps that arrange a game in progress, so that a script can show or check a given moment
// (a four-row clear, a stage-up) without playing up to it:
//
//   well ROW PATTERN      row ROW (0 at the top) of the well: ten characters, "." empty, "#" filled
//   brick TYPE [COL ROW]  the falling brick becomes catalogue brick TYPE, unturned, at its spawn
//                         place or with its pivot at (COL, ROW)
//   game-set FIELD VALUE  a number of the game: level, lines, score, fallInterval (ms between
//                         timed steps down; a large value holds the brick where it is),
//                         lastLineTime (ms before now of the previous clearing)
#pragma once

#include <string>

namespace kx::sim {

// Whether `cmd` is one of the steps above.
bool isGameSetupStep(const std::string& cmd);
// Carries out the step with its arguments; false and `error` set when it cannot.
bool runGameSetupStep(const std::string& cmd, const std::string& args, std::string& error);

}  // namespace kx::sim
