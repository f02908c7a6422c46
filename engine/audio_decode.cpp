/*
 * Finds the length, rate and channel count of a sound file. readSoundInfo() picks the reader by
 * the file's first bytes, not by its extension. A WAV is loaded whole through SDL and measured.
 * For Ogg only the two ends of the file are read: the first page gives the format, and a backward
 * search from the end gives the sample count. Both readers report failure through `error` and an
 * empty result.
 */
#include "engine/audio_decode.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace kx {

namespace {

// An Ogg page is at most 27 + 255 header bytes and 255 * 255 body bytes.
constexpr size_t kMaxOggPage = 27 + 255 + 255 * 255;

// The top byte is widened before its shift: as a promoted int, a byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

int64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return int64_t(v);
}

// Ogg's CRC-32 runs from the top bit down, starts at zero and has no final inversion, so a common
// zlib-style CRC would not match. The table is built at compile time; entry 1, for example, shifts
// up to 0x80000000 in seven steps and becomes 0x04c11db7 in the eighth.
uint32_t oggCrc(const uint8_t* data, size_t size) {
  static constexpr auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // The checksum field itself (bytes 22..25) counts as zero.
    const uint8_t b = (i >= 22 && i < 26) ? 0 : data[i];
    crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ b];
  }
  return crc;
}

struct OggPage {
  int64_t granule = 0;
  uint32_t serial = 0;
  size_t headerSize = 0, bodySize = 0;
};

// The page starting at `p`, if `p` holds a whole page with a correct checksum.
std::optional<OggPage> readOggPage(const uint8_t* p, size_t avail) {
  // Each size is checked against `avail` before the bytes it covers are read; keep this order.
  if (avail < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return std::nullopt;
  OggPage page;
  page.headerSize = 27 + size_t(p[26]);
  if (avail < page.headerSize) return std::nullopt;
  // The body length is the sum of the segment table: entries 255, 255 and 40 make 550 bytes.
  for (size_t i = 0; i < p[26]; ++i) page.bodySize += p[27 + i];
  if (avail < page.headerSize + page.bodySize) return std::nullopt;
  // The checksum also rejects an "OggS" that merely happens to occur inside audio data.
  if (oggCrc(p, page.headerSize + page.bodySize) != le32(p + 22)) return std::nullopt;
  page.granule = le64(p + 6);
  page.serial = le32(p + 14);
  return page;
}

std::vector<uint8_t> readRange(std::ifstream& in, std::streamoff from, size_t count) {
  std::vector<uint8_t> buf(count);
  // A read that hit the end leaves the stream in a failed state, in which the seek would do
  // nothing.
  in.clear();
  in.seekg(from);
  in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(count));
  buf.resize(size_t(in.gcount()));
  return buf;
}

std::optional<SoundInfo> readOggVorbis(std::ifstream& in, std::streamoff size, std::string& error) {
  const std::vector<uint8_t> head = readRange(in, 0, std::min<size_t>(size_t(size), kMaxOggPage));
  const auto first = readOggPage(head.data(), head.size());
  if (!first) {
    error = "damaged Ogg page at the start";
    return std::nullopt;
  }
  // The first packet of the first page is the Vorbis identification header.
  const uint8_t* packet = head.data() + first->headerSize;
  // The size test also keeps the reads at offsets 11 to 15 inside the page.
  if (first->bodySize < 30 || std::memcmp(packet, "\x01vorbis", 7) != 0) {
    error = "an Ogg file without Vorbis audio";
    return std::nullopt;
  }
  SoundInfo info;
  info.channels = packet[11];
  info.rate = int(le32(packet + 12));
  if (info.channels == 0 || info.rate <= 0) {
    error = "a Vorbis header with no channels or no rate";
    return std::nullopt;
  }

  // The last whole page of the stream carries the number of samples before its end.
  const size_t tailSize = std::min<size_t>(size_t(size), 2 * kMaxOggPage);
  const std::vector<uint8_t> tail = readRange(in, size - std::streamoff(tailSize), tailSize);
  int64_t samples = -1;
  // Starts at the last offset where a 27-byte header fits. Testing before decrementing lets the
  // unsigned index reach 0 without wrapping.
  for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
    if (tail[i] != 'O') continue;
    const auto page = readOggPage(tail.data() + i, tail.size() - i);
    // Pages of another logical stream don't count, nor does a granule of -1, which marks a page on
    // which no packet ends.
    if (page && page->serial == first->serial && page->granule >= 0) {
      samples = page->granule;
      break;
    }
  }
  if (samples <= 0) {
    error = "no samples";
    return std::nullopt;
  }
  info.frames = samples;
  // 88200 samples at 44100 Hz give 2000 ms.
  info.duration = double(samples) * 1000.0 / info.rate;
  return info;
}

std::optional<SoundInfo> readWav(const std::string& path, std::string& error) {
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &buf, &len)) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // Only the format and the byte length are needed from here on.
  SDL_FreeWAV(buf);
  const int frameBytes = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
  // `frameBytes` is tested first, so the cast can't wrap and the division below can't be by zero.
  // 16-bit stereo has 4 bytes a frame, so 176400 bytes are 44100 frames.
  if (frameBytes <= 0 || wav.freq <= 0 || len < Uint32(frameBytes)) {
    error = "no samples";
    return std::nullopt;
  }
  SoundInfo info;
  info.rate = wav.freq;
  info.channels = wav.channels;
  info.frames = len / frameBytes;
  info.duration = double(info.frames) * 1000.0 / wav.freq;
  return info;
}

}  // namespace

std::optional<SoundInfo> readSoundInfo(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  const std::streamoff size = in.tellg();
  const std::vector<uint8_t> magic = readRange(in, 0, 12);
  // Bytes 4 to 7 hold a RIFF size, which differs from file to file, so they are not compared.
  if (magic.size() == 12 && std::memcmp(magic.data(), "RIFF", 4) == 0 &&
      std::memcmp(magic.data() + 8, "WAVE", 4) == 0)
    return readWav(path, error);
  if (magic.size() >= 4 && std::memcmp(magic.data(), "OggS", 4) == 0) return readOggVorbis(in, size, error);
  error = "neither a WAV nor an Ogg Vorbis file";
  return std::nullopt;
}

}  // namespace kx
