// The last stage of every file: loudness matching, a soft ceiling and clean edges.
#pragma once

#include "tools/assetgen/snd/dsp.h"

namespace kx::snd {

// Effects are matched on their loudest 100 ms, music on its whole length.
constexpr double kEffectLoudnessDb = -15.0;
constexpr double kMusicLoudnessDb = -19.0;
// Vorbis overshoots peaks a little; this keeps decoded samples well inside full scale.
constexpr float kCeiling = 0.89f;

// Loudness in dB of mean square after a K-style weighting (low cut, presence lift).
double momentaryLoudnessDb(const Mono& s);
double integratedLoudnessDb(const Stereo& s);

// Memoryless soft knee: linear below 70 % of the ceiling, never reaching it.
float softLimit(float x, float ceiling = kCeiling);

// DC removal, loudness match (plus a trim in dB), ceiling, 2 ms fade-in and fadeOutMs fade-out.
void finishEffect(Mono& s, double trimDb, double fadeOutMs = 10.0);
// Loudness match and ceiling only: a loop's edges are already continuous.
void finishMusic(Stereo& s);

}  // namespace kx::snd
