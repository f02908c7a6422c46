// How long a sound file plays, read without a sound device: WAV through SDL's own loader (the one the
// mixer uses), Ogg Vorbis from its page headers, where the last page's granule position counts the
// samples. The recorder uses it to end each sound after its real duration and to count the bytes the
// mixer would hold for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx {

struct SoundInfo {
  double duration = 0;  // ms of one pass
  int64_t frames = 0;   // samples per channel in one pass
  int rate = 0;         // samples per second
  int channels = 0;
};

// Nothing, with the reason in `error`, when the file is missing, unreadable, neither WAV nor Ogg Vorbis,
// or holds no samples.
std::optional<SoundInfo> readSoundInfo(const std::string& path, std::string& error);

}  // namespace kx
