// The headless backend: no window; a virtual clock that advances exactly one frame per step; the
// tree drawn offscreen only when a picture is asked for (by our CPU painter, or by SDL's software
// renderer on a surface);
// events pushed by the caller (tests, the sim), and on request the gamepads SDL knows (virtual ones
// attached by a test), read on the virtual clock.
#pragma once

#include <memory>
#include <vector>

#include "engine/backend.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace kx {

class SdlPainter;
class Gamepads;

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  bool open(const EngineConfig& config) override;
  const char* name() const override { return "headless"; }
  bool headless() const override { return true; }
  double visibleWidth() const override { return visibleW_; }
  double visibleHeight() const override { return visibleH_; }
  double clock() const override { return frames_ * frameMs_; }
  void pollEvents(std::vector<RawEvent>& out) override;
  Painter* painter() override;
  bool drawsEveryFrame() const override { return false; }
  void present() override {}
  void waitNextFrame() override { ++frames_; }

  // Queued for the next frame.
  void push(RawEvent e) { queue_.push_back(std::move(e)); }
  // The system's text entry as the engine last switched it, and the area it was asked to sit by.
  void setTextInput(bool on, const Bounds& area) override {
    textInput_ = on;
    textInputArea_ = on ? area : Bounds{};
  }
  bool textInputOn() const { return textInput_; }
  const Bounds& textInputArea() const { return textInputArea_; }
  long long framesElapsed() const { return frames_; }
  // From now on, the pads plugged in and out become key events as on the window backend.
  void enableGamepads();
  int gamepadsConnected() const;

 private:
  double visibleW_ = 720, visibleH_ = 1280;
  double frameMs_ = 1000.0 / 30;
  long long frames_ = 0;
  std::vector<RawEvent> queue_;
  bool textInput_ = false;
  Bounds textInputArea_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  PainterKind kind_ = PainterKind::automatic;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<Gamepads> pads_;
};

}  // namespace kx
