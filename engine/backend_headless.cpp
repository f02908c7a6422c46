/*
 * Hands the engine its input and, when asked, a painter, without any window. Events pushed by the
 * caller go out first in each poll, then those the gamepads make at the virtual time. The painter
 * is built once from the size and kind that open() stored, so open() comes first.
 */
#include "engine/backend_headless.h"

#include <SDL.h>

#include <cmath>

#include "engine/gamepad.h"
#include "engine/log.h"
#include "engine/painter_cpu.h"
#include "engine/painter_sdl.h"

namespace kx {

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() {
  // Users go before what they use: the SDL painter holds the renderer, which draws on the surface.
  pads_.reset();
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessBackend::open(const EngineConfig& config) {
  // The visible area never gets smaller than the content: 720 wide content with 600 asked for
  // stays 720.
  visibleW_ = std::max(config.contentWidth, config.visibleWidth);
  visibleH_ = std::max(config.contentHeight, config.visibleHeight);
  frameMs_ = 1000.0 / config.fps;
  kind_ = config.painter;
  return true;
}

void HeadlessBackend::pollEvents(std::vector<RawEvent>& out) {
  for (auto& e : queue_) out.push_back(std::move(e));
  queue_.clear();
  if (!pads_) return;
  // Only the pads' events are taken: whatever else SDL queues is not this backend's.
  SDL_PumpEvents();
  // Raw joystick events are dropped so they don't pile up in SDL's queue; the controller events
  // above them are read next.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERAXISMOTION - 1);
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_FINGERDOWN - 1) > 0)
    pads_->handle(ev, clock(), out);
  pads_->repeat(clock(), out);
}

void HeadlessBackend::enableGamepads() {
  if (!pads_) pads_ = std::make_unique<Gamepads>();
}

int HeadlessBackend::gamepadsConnected() const { return pads_ ? pads_->connected() : 0; }

Painter* HeadlessBackend::painter() {
  if (painter_) return painter_.get();
  if (kind_ != PainterKind::sdl) {
    painter_ = std::make_unique<CpuPainter>();
    return painter_.get();
  }
  // Rounded up as in frameSize(), so 720.5 units get 721 pixels.
  const int w = int(std::ceil(visibleW_)), h = int(std::ceil(visibleH_));
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    diag(std::string("Cannot start the software renderer: ") + SDL_GetError());
    return nullptr;
  }
  painter_ = std::make_unique<SdlPainter>(renderer_);
  return painter_.get();
}

std::unique_ptr<HeadlessBackend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace kx
