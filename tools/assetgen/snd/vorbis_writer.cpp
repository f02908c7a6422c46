/*
 * Encodes float samples into a single Ogg Vorbis stream and puts it at the target path only once
 * it is complete. The mono and stereo entry points wrap their channels in a pointer array and
 * share `encode`. There the samples pass in chunks through analysis blocks, packets and pages to a
 * temporary file, the codec state is released, and a rename finishes the job.
 */
#include "tools/assetgen/snd/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <filesystem>

#include "engine/log.h"

namespace kx::snd {

namespace {

// An FNV-1a hash of the title. The mask drops the top bit, so the serial is never negative.
int serialFor(const std::string& title) {
  uint32_t h = 2166136261u;
  for (unsigned char c : title) h = (h ^ c) * 16777619u;
  return static_cast<int>(h & 0x7fffffff);
}

// Without `flush` only pages that libogg considers full come out and the rest stays buffered in
// the stream; with it, everything pending is forced out. A short write returns false.
bool writePages(std::FILE* f, ogg_stream_state& os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, f) != size_t(page.header_len)) return false;
    if (std::fwrite(page.body, 1, page.body_len, f) != size_t(page.body_len)) return false;
  }
  return true;
}

bool encode(const std::string& path, const Mono* const* channels, int count, float quality,
            const std::string& title) {
  // The first channel sets the length, so any other must hold at least as many samples.
  const size_t frames = channels[0]->size();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, count, kRate, quality) != 0) {
    vorbis_info_clear(&vi);
    kx::diag("kx_sndgen: the Vorbis encoder refused its settings for " + path);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", title.c_str());

  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serialFor(title));

  // Write next to the target and rename, so an interrupted build never leaves half a file.
  const std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis wants the audio to begin on a fresh page, hence the flush after the three headers.
    ok = writePages(f, os, true);

    const size_t chunk = 4096;
    size_t done = 0;
    // A final write of 0 samples marks the end of the stream; the loop drains it and stops.
    for (bool last = false; ok && !last;) {
      // 10000 frames go in as 4096, 4096, 1808 and then 0.
      size_t n = std::min(chunk, frames - done);
      last = n == 0;
      if (!last) {
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (int c = 0; c < count; ++c)
          for (size_t i = 0; i < n; ++i) buffer[c][i] = (*channels[c])[done + i];
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
      while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (ok && vorbis_bitrate_flushpacket(&vd, &packet)) {
          ogg_stream_packetin(&os, &packet);
          ok = writePages(f, os, false);
        }
      }
    }
    ok = ok && writePages(f, os, true);
    // The close comes first in the expression so that it runs even after a failure; it also
    // reports buffered data that could not be written.
    ok = (std::fclose(f) == 0) && ok;
  }

  // `vd` refers to `vi`, so `vi` is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);

  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    kx::diag("kx_sndgen: could not write " + path);
    return false;
  }
  return true;
}

}  // namespace

bool writeOggMono(const std::string& path, const Mono& samples, float quality, const std::string& title) {
  const Mono* channels[] = {&samples};
  return encode(path, channels, 1, quality, title);
}

bool writeOggStereo(const std::string& path, const Stereo& samples, float quality,
                    const std::string& title) {
  const Mono* channels[] = {&samples.left, &samples.right};
  return encode(path, channels, 2, quality, title);
}

}  // namespace kx::snd
