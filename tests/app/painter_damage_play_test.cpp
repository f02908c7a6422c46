// The game played twice from one seed, frame after frame: once painted as the window paints it
// (only what changed), once painted whole every frame. Title, menus, a game with moves, drops, a
// cleared row and the stage-up's effects must come out the same in every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/painter_cpu.h"
#include "engine/render.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

constexpr int kW = 360, kH = 640;

// What the player does, a step per frame group; "frames N" lets the game run.
const std::vector<std::string> kPlay = {
    "seed 5", "wait 3000", "frames 20", "tap BUT_NEWGAME", "frames 25", "tap BUT_DIFFISTART",
    // The instructions' two pages (a fresh documents folder), turned by the back key.
    "frames 42", "key escape", "frames 33", "key escape", "frames 80",
    "key left", "frames 4", "key left", "frames 4", "key up", "frames 6", "key right", "frames 8", "key space",
    "frames 30", "game-set lines 11", "well 17 #.##.#....", "well 18 .##.##....", "well 19 ######....",
    "brick 1 7 1", "frames 2", "key space", "frames 75", "key down", "frames 10"};

std::vector<BitmapPtr> play(bool whole) {
  ScriptRunner sim;
  CpuPainter painter(2);
  std::vector<BitmapPtr> frames;
  std::string error;
  for (const std::string& line : kPlay) {
    const bool timed = line.rfind("frames ", 0) == 0;
    const int count = timed ? std::atoi(line.c_str() + 7) : 1;
    for (int i = 0; i < count; ++i) {
      if (!sim.step(timed ? "frames 1" : line, error)) {
        ADD_FAILURE() << line << ": " << error;
        return frames;
      }
      if (!sim.engine()) continue;  // still setting up
      if (whole) painter.repaintAll();
      painter.beginFrame(kW, kH);
      renderTree(painter, *sim.engine()->stage(), kW, kH);
      painter.endFrame();
      frames.push_back(painter.readFrame());
    }
  }
  return frames;
}

TEST(PainterDamagePlay, EveryFrameIsWhatAWholeRepaintShows) {
  const std::vector<BitmapPtr> changed = play(false), whole = play(true);
  ASSERT_EQ(changed.size(), whole.size());
  ASSERT_GT(changed.size(), 250u);
  for (size_t f = 0; f < changed.size(); ++f) {
    int off = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t p = changed[f]->pixel(x, y), q = whole[f]->pixel(x, y);
        for (int k = 0; k < 24; k += 8) off += std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)) > 2;
      }
    ASSERT_EQ(off, 0) << "frame " << f;
  }
}

}  // namespace
}  // namespace kx::sim
