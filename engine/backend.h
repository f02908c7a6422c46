// What the engine needs from its platform: events, a clock, a painter and a way to show a frame.
// Two backends: the SDL window and a headless one for tests and the sim.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/events.h"
#include "engine/painter.h"
#include "engine/types.h"

namespace kx {

// Which painter draws the frames. Automatic: headless, our CPU painter (what the window uses on a
// machine without a GPU); in a window, the window's GPU renderer, or the CPU painter when the only
// renderer is a software one. SDL's own software renderer stays available headless as "sdl".
enum class PainterKind { automatic, sdl, cpu };

struct EngineConfig {
  double contentWidth = 720, contentHeight = 1280;
  double fps = 30;
  std::string title = "Korvalux";
  // Headless only: the visible area in content units (the window backend measures its window).
  double visibleWidth = 720, visibleHeight = 1280;
  // Seed of the engine's random numbers; 0 picks one from the clock.
  uint64_t seed = 0;
  // Documents folder, language and platform overrides, and whether web addresses really open.
  DeviceOptions device;
  PainterKind painter = PainterKind::automatic;
  // Pictures (paths as loadBitmap takes them) that the first frames need: decoded on worker threads
  // from the start, while the window opens, and handed to loadBitmap when it asks for them.
  std::vector<std::string> earlyPictures;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool open(const EngineConfig& config) = 0;
  virtual const char* name() const = 0;
  // The headless backend plays no sound and has no window; its services record instead.
  virtual bool headless() const = 0;
  // The visible area in content units, fixed when the backend opened.
  virtual double visibleWidth() const = 0;
  virtual double visibleHeight() const = 0;
  // Milliseconds since the backend opened.
  virtual double clock() const = 0;
  virtual void pollEvents(std::vector<RawEvent>& out) = 0;
  // The painter for this backend; the headless one makes it on first use.
  virtual Painter* painter() = 0;
  // Whether every frame is drawn (the window) or only when a picture is asked for (headless).
  virtual bool drawsEveryFrame() const = 0;
  // The frame to paint: its size in pixels and its pixels per content unit. By default the visible
  // area at the content's own size; a window shown smaller than that may ask for a frame of the
  // size it is shown at, so that nothing is painted only to be scaled down.
  struct FrameSize {
    int width = 0, height = 0;
    double scale = 1;
  };
  virtual FrameSize frameSize() const {
    return {int(std::ceil(visibleWidth())), int(std::ceil(visibleHeight())), 1};
  }
  // Called just before that frame is painted: a window may point the painter at its surface.
  virtual void aboutToPaint(const FrameSize& frame) { (void)frame; }
  // Shows the painter's finished frame.
  virtual void present() = 0;
  // Waits for (or, headless, advances the clock to) the next frame.
  virtual void waitNextFrame() = 0;
  // The first frame has been shown: what the backend could leave until then may start.
  virtual void firstFrameShown() {}
  // Holds the finished frame until the clock reads `until` before it is shown (headless, where
  // nobody watches, it is shown at once).
  virtual void holdFrame(double until) { (void)until; }
  // Switches the system's text entry on (near an area of the screen, in content units) or off.
  virtual void setTextInput(bool on, const Bounds& area) {
    (void)on;
    (void)area;
  }
};

std::unique_ptr<Backend> makeWindowBackend();

class HeadlessBackend;
std::unique_ptr<HeadlessBackend> makeHeadlessBackend();

}  // namespace kx
