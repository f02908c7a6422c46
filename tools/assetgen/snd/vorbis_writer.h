// Ogg Vorbis encoding with a fixed stream serial, so the same samples always give the same bytes.
#pragma once

#include <string>

#include "tools/assetgen/snd/dsp.h"

namespace kx::snd {

// One channel or two (left, right). Quality is libvorbis' VBR scale, -0.1 to 1.
// Returns false and prints one diagnostic line when the file cannot be written.
bool writeOggMono(const std::string& path, const Mono& samples, float quality, const std::string& title);
bool writeOggStereo(const std::string& path, const Stereo& samples, float quality, const std::string& title);

}  // namespace kx::snd
