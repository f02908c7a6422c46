// A painter of our own on the CPU: the frame is a bitmap in memory (or the window surface itself),
// draws are recorded during the frame and carried out at its end, in horizontal bands (on a few
// threads when the frame is heavy; each band applies every draw in order, so the picture is the
// same as drawing one by one). Pictures are sampled bilinearly unless copied pixel for pixel;
// "screen" blending is exact. Only what changed since the last frame is painted again, and what
// opaque draws cover is not painted below them (painter_cpu_damage.cpp); draws that come back
// unchanged reuse their sampling (painter_cpu_reuse.cpp), and long runs of small ones are painted
// as one picture (painter_cpu_flatten.cpp); the pixel work is in painter_cpu_rows.cpp, built for
// several instruction sets. A frame shown scaled is stretched by the same kernels
// (painter_cpu_stretch.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/painter.h"

namespace kx {

struct RowKernels;

struct Resampled;

class CpuPainter : public Painter {
 public:
  // threads 0: as many as the process may run on (its CPU affinity), at most 4. kernels: the row
  // kernels' build to run (nullptr: the best this processor has; see painter_cpu_rows.h).
  explicit CpuPainter(int threads = 0, const RowKernels* kernels = nullptr);
  ~CpuPainter() override;

  void beginFrame(int w, int h, double scale = 1) override;
  void setClip(const Bounds* clip) override;
  // The bitmap must live until endFrame().
  void draw(const DrawQuad& quad) override;
  void prepare(const Bitmap& bitmap) override;
  bool preparesOnAnyThread() const override { return true; }
  void endFrame() override;
  BitmapPtr readFrame() override;
  bool hasScreenBlend() const override { return true; }
  int frameWidth() const override { return w_; }
  int frameHeight() const override { return h_; }
  // The finished frame itself (valid until the next beginFrame).
  const Bitmap* frame() const { return frame_.get(); }
  // The frames from the next beginFrame on are painted straight into these pixels (a window
  // surface's, rows pitchPixels apart, at least as large as the frames), which must stay until
  // the next call; nullptr: into a bitmap of the painter's own. New pixels are painted whole.
  void paintInto(uint32_t* pixels, int pitchPixels);
  // Frame pixels covered by the draws of the last frame, each as often as it was drawn on: the
  // frame's work in full-screen layers is this over width × height.
  uint64_t pixelsDrawn() const { return pixelsDrawn_; }
  // Frame pixels cleared to black before the draws of the last frame (where no opaque draws cover).
  uint64_t pixelsCleared() const { return pixelsCleared_; }
  int threads() const { return int(workers_.size()) + 1; }
  // How many threads painted the last frame: 1, unless it was heavy enough to wake the pool.
  int paintedOn() const { return paintedOn_; }
  const RowKernels& kernels() const { return *kernels_; }
  // The CPUs this process may run on.
  static int usableCpus();

  struct Command;
  struct Picture;

  // A rectangle of frame pixels, [x0, x1) × [y0, y1).
  struct Rect {
    int x0, y0, x1, y1;
  };
  // Only what changed is painted again (see painter_cpu_damage.cpp). The rectangles of the frame
  // that changed since the last call go into rects; returns true instead when the whole frame may
  // have changed. Outside them the frame is as it was at the last call.
  bool takeDamage(std::vector<Rect>& rects);
  // The next frame is painted whole, whatever changed.
  void repaintAll() { frameRemade_ = true; }
  // The finished frame stretched bilinearly over w × h pixels at `out` (rows pitchPixels apart, the
  // frame's own layout), as a window shows it scaled: the whole rows of them that read a pixel of
  // one of the frame's rectangles `changed`, which go into `shown` (disjoint, top to bottom). Each
  // pixel comes out as in a stretch of the whole frame.
  void stretchFrame(uint32_t* out, int pitchPixels, int w, int h, const std::vector<Rect>& changed,
                    std::vector<Rect>& shown);

  // Draws that come back the same frame after frame are resampled once (see useResampled), in at
  // most this many bytes; only draws of at least this many pixels.
  static constexpr size_t kResampledBudget = size_t(8) << 20;
  static constexpr int kMinResampledPixels = 256;
  // A frame is painted by the pool of threads only when painting the last one alone took this
  // long (of its thread's time): with the rest of a frame's work it still leaves room in a frame
  // at 30 a second, and the pool spends more in all than one thread does.
  static constexpr double kAloneMs = 16;
  // Turned lights magnified at least this many times are drawn in two steps (turnedGlowInTwo).
  static constexpr double kGlowMagnified = 2.5;
  size_t resampledBytes() const { return resampledBytes_; }
  // Runs of at least this many small draws that come back unchanged, one after another, are
  // painted into a picture of their own once and then drawn as that one picture (see
  // painter_cpu_flatten.cpp), in at most kFlattenedBudget bytes.
  static constexpr size_t kMinStillRun = 16;
  static constexpr size_t kFlattenedBudget = size_t(5) << 19;
  size_t flattenedBytes() const { return flattenedBytes_; }

 private:
  struct Flattened;
  bool useResampled(Command& c, const std::shared_ptr<Picture>& picture);
  void serveUnserved();
  bool resample(Resampled& r, const Command& c, int x0, int y0);
  static void drawResampled(Command& c, const Resampled& r, int x0, int y0);
  void flattenStillRuns();
  Flattened* flatten(size_t first, size_t end, uint64_t key);
  void findDamage();
  bool coveredByOpaque(const Rect& r);
  bool coveredBy(std::vector<Rect>& boxes, const Rect& r);
  void opaqueBoxesIn(const Rect& r, const Command* from, const Command* end);
  void cutCovered();
  bool turnedGlowInTwo(Command& c);
  bool coverInPart(Command& c, const Bounds& box);
  void dropStaleResampled();
  void keepSpare(std::vector<uint32_t>&& pixels);
  std::vector<uint32_t> takeSpare(size_t pixels);
  void planBands(int count);
  void runBand(int band);
  void workerLoop();

  const RowKernels* kernels_;
  BitmapPtr frame_;
  int w_ = 0, h_ = 0;
  uint32_t* target_ = nullptr;  // see paintInto
  int targetPitch_ = 0;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
  std::vector<Command> commands_;
  // This frame's straight bilinear draws that no resampled picture served yet, by their place in
  // commands_, with their picture (see useResampled).
  std::vector<std::pair<size_t, std::shared_ptr<Picture>>> unserved_;
  bool haveFrame_ = false;
  bool frameRemade_ = true;  // the frame's bitmap is new (its pixels are not the last frame's)
  bool clearFirst_ = true;  // the frame still has to be cleared before the draws
  bool partEdges_ = false;  // solid boxes cover their edge pixels in part (see coverInPart)
  // The last frame's draws; this frame's damage, with the draws clipped to each rectangle (none
  // when the whole frame is damaged: then all draws run); the damage not yet taken.
  std::vector<Command> previous_;
  bool previousClearFirst_ = true;
  std::vector<Rect> damage_;
  bool wholeDamaged_ = true;
  std::vector<std::vector<Command>> clipped_;
  std::vector<char> clearRects_;
  // Working space of findDamage and coveredByOpaque, kept between frames.
  std::vector<std::pair<uint64_t, size_t>> before_;
  std::vector<char> taken_;
  std::vector<Rect> opaqueBoxes_, cutBoxes_;
  std::vector<int> slabEdges_;
  std::vector<Rect> pendingDamage_;
  bool pendingWhole_ = true;
  uint64_t pixelsDrawn_ = 0;
  uint64_t pixelsCleared_ = 0;
  uint64_t frameNo_ = 0;
  std::vector<std::weak_ptr<Picture>> resampledPictures_;  // those with resampled draws or candidates
  size_t resampledBytes_ = 0;
  // Pixels of dropped resampled draws, for the next ones (at most half the budget), and the
  // frame each was dropped in.
  struct Spare {
    std::vector<uint32_t> pixels;
    uint64_t kept;
  };
  std::vector<Spare> spares_;
  size_t spareBytes_ = 0;
  // This frame's small pictures of turned glows (the first glowsUsed_ are in use).
  struct Glow {
    std::vector<uint32_t> pixels;
    std::vector<int32_t> rowSpans;
  };
  std::vector<Glow> glows_;
  size_t glowsUsed_ = 0;
  // Runs of still draws painted into pictures of their own; this frame's and the last frame's
  // draws in order, by a hash of what each leaves on the frame, which of this frame's are still,
  // and this frame's and the last frame's runs of still draws.
  std::vector<std::unique_ptr<Flattened>> flattened_;
  size_t flattenedBytes_ = 0;
  std::vector<uint64_t> drawHashes_, lastDrawHashes_, runKeys_, lastRunKeys_;
  std::vector<char> stillDraws_;
  std::vector<Command> unflattened_;
  // The pixels this frame's runs cover less their pictures' boxes: what pixelsDrawn() counts is
  // the frame's draws, not the pictures they were flattened into.
  int64_t flattenedCoverDelta_ = 0;
  std::atomic<uint64_t> pixelsCovered_{0}, clearedNow_{0};

  // Band workers: each frame hands out bands through a shared counter.
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  unsigned generation_ = 0;
  int busy_ = 0;
  int nextBand_ = 0, bandCount_ = 0, bandRows_ = 0;
  struct BandEntry {
    uint32_t rect;           // the damaged rectangle
    const Command* command;  // nullptr: the rectangle's clearing
  };
  std::vector<std::vector<BandEntry>> bands_;
  bool stop_ = false;
  double aloneMs_ = 0;  // the last frame's painting on one thread
  // stretchFrame's spans of the frame's rows (all of each row), its rows to stretch, and its view
  // of the window's pixels.
  std::vector<int32_t> stretchSpans_;
  std::vector<Rect> stretchRows_;
  BitmapPtr stretchTarget_;
  int paintedOn_ = 1;
};

}  // namespace kx
