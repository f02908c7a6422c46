// The engine: one instance per run, owning the backend, the display tree, tweens, timers, input,
// fonts and pictures, and running the frame:
//   1. events → touches, keys, system events, dispatched;
//   2. the clock; due timers; tweens; per-frame listeners;
//   3. per-frame pumps (network replies, audio completions);
//   4. the tree drawn and shown (every frame on the window; on request headless).
// Code above the engine reaches it through Engine::current() and the facades below.
#pragma once

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/fonts.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/raster.h"
#include "engine/render.h"
#include "engine/text_field.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "engine/weak_cache.h"

namespace kx {

// A picture cut into named frames.
struct ImageSheet {
  BitmapPtr bitmap;
  std::vector<std::pair<std::string, Bounds>> frames;
  // The frame of that name, or an empty rectangle.
  Bounds frame(const std::string& name) const;
  bool hasFrame(const std::string& name) const;
};
using ImageSheetPtr = std::shared_ptr<ImageSheet>;

using FrameListener = std::function<void(double now)>;

class Engine {
 public:
  // The running engine, or nullptr.
  static Engine* current() { return current_; }

  // Becomes the current engine; there is one at a time.
  Engine(std::unique_ptr<Backend> backend, EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // False when the backend could not open (no display, no renderer).
  bool ok() const { return ok_; }

  Backend& backend() { return *backend_; }
  const EngineConfig& config() const { return config_; }
  const GroupPtr& stage() const { return stage_; }
  Transitions& transitions() { return transitions_; }
  Timers& timers() { return timers_; }
  Input& input() { return input_; }
  Fonts& fonts() { return *fonts_; }
  // Sound: SDL_mixer in a window, its device opened on a thread after the first frame and taken over
  // by a later one; headless (or without a sound device) a recorder on the frame clock.
  Audio& audio() { return *audio_; }
  // The recorder when sound is recorded rather than played, else nullptr (also while the device opens).
  RecordingAudio* audioRecorder() { return audio_->recorder(); }
  // HTTP requests; their replies arrive between frames.
  Http& http() { return http_; }
  // Documents folder, language, platform, browser, status bar, random numbers.
  Device& device() { return device_; }
  // The one generator of random numbers, seeded from the configuration.
  std::mt19937_64& random() { return device_.random(); }

  // The clock reading of the current frame, in milliseconds since launch.
  double now() const { return now_; }
  long long frameCount() const { return frameCount_; }
  double visibleWidth() const { return backend_->visibleWidth(); }
  double visibleHeight() const { return backend_->visibleHeight(); }

  // Where the installed assets are (ends with '/').
  const std::string& resourceDir() const { return resourceDir_; }
  void setResourceDir(std::string dir);
  std::string resourcePath(const std::string& relative) const;

  // A picture from the resource folder (or an absolute path), read once and shared for as long as
  // anything holds it: a picture nothing shows any more goes, with the painter's copy of it, and is
  // read again when next asked for. One of the early pictures waits, when it must, for its worker
  // to finish it.
  BitmapPtr loadBitmap(const std::string& path);
  void forgetBitmaps() { bitmaps_.clear(); }
  // Early pictures (EngineConfig::earlyPictures) that nobody has asked for yet.
  size_t earlyPicturesWaiting() const { return early_.size(); }

  // Starts making the shape's raster now, on a thread, for the next frame drawn (a screen's first
  // frame, with several large shapes): see RastersAhead. Only where every frame is drawn; headless
  // the shape makes it when it is first drawn, as it does anyway.
  void rasterAhead(const Shape& shape);
  RastersAhead& rastersAhead() { return rastersAhead_; }

  ListenerId addFrameListener(FrameListener l);
  void removeFrameListener(ListenerId id);
  // Runs in step 3 of every frame.
  ListenerId addFramePump(std::function<void()> pump);
  void removeFramePump(ListenerId id);

  // The text field that takes typed text and editing keys; nullptr gives the keys back to the key
  // listeners. Moving the focus ends the previous field ("ended") and begins the new one ("began").
  void setKeyboardFocus(const TextFieldPtr& field);
  TextField* keyboardFocus() const;

  // One whole frame (steps 1-4), then the wait for the next one.
  void frame();
  // Frames until a quit is asked for.
  void run();
  void requestQuit() { quit_ = true; }
  // What a close request of the window (the window manager's close) does: the handler returns true
  // when it has taken care of it (asked the player), false to quit. Without one the app quits.
  void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
  bool quitRequested() const { return quit_; }

  // Draws the tree now and returns the frame (content units = pixels); nullptr without a renderer.
  BitmapPtr capture();
  RenderStats lastRenderStats() const { return lastStats_; }

 private:
  void render();
  void holdForSteadyFrames();
  void dispatchKey(const KeyEvent& e);
  void decodeEarlyPictures();
  // The painter when its readying of a picture may run on any thread (Painter::preparesOnAnyThread),
  // else nullptr.
  Painter* painterForAnyThread();
  static Engine* current_;
  std::unique_ptr<Backend> backend_;
  EngineConfig config_;
  Device device_;
  bool ok_ = false;
  GroupPtr stage_;
  Transitions transitions_;
  Timers timers_;
  Input input_;
  std::unique_ptr<Fonts> fonts_;
  std::unique_ptr<DeferredAudio> audio_;
  std::string resourceDir_;
  WeakCache<std::string, Bitmap> bitmaps_;
  // The early pictures not yet asked for, by full path, and their workers; the painter they ready
  // the pictures for (nullptr: none, loadBitmap readies them), known once the backend is open.
  std::map<std::string, std::shared_future<BitmapPtr>> early_;
  std::vector<std::thread> earlyWorkers_;
  std::promise<Painter*> earlyPainter_;
  RastersAhead rastersAhead_;
  std::vector<std::pair<ListenerId, FrameListener>> frameListeners_;
  std::vector<std::pair<ListenerId, std::function<void()>>> pumps_;
  ListenerId nextListener_ = 1;
  double now_ = 0;
  long long frameCount_ = 0;
  // How long after its start each of the last frames (three seconds') was ready to be shown, and the
  // longest a frame is held before it is shown, as a part of the frame's time.
  std::array<double, 90> readyAfter_{};
  size_t readyAfterNext_ = 0;
  static constexpr double kMaxHoldOfFrame = 0.6;
  bool quit_ = false;
  std::function<bool()> closeHandler_;
  RenderStats lastStats_;
  std::weak_ptr<TextField> focusField_;
  // Last, so that it goes first: no reply is delivered into a half torn-down engine.
  Http http_;
};

// [SECTION] Making display objects. Without a parent an object goes onto the stage.

GroupPtr newGroup(const GroupPtr& parent = nullptr);
// A picture file; a missing file gives an empty picture (drawn as nothing) and a diagnostic line.
ImagePtr newImage(const GroupPtr& parent, const std::string& path, double x = 0, double y = 0);
ImagePtr newImage(const GroupPtr& parent, const BitmapPtr& bitmap, double x = 0, double y = 0);
// One frame of an image sheet; an unknown frame gives an empty picture and a diagnostic line.
ImagePtr newImageFrame(const GroupPtr& parent, const ImageSheet& sheet, const std::string& frame, double x = 0,
                       double y = 0);
ShapePtr newRect(const GroupPtr& parent, double x, double y, double w, double h);
ShapePtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double radius);
LinePtr newLine(const GroupPtr& parent, double x1, double y1, double x2, double y2, double width = 1);
TextPtr newText(const GroupPtr& parent, const std::string& text, double x, double y, TextStyle style);
// A text field w × h with its top-left corner at (x, y).
TextFieldPtr newTextField(const GroupPtr& parent, double x, double y, double w, double h);

// [SECTION] Facades of the current engine

struct TransitionApi {
  TweenHandle to(const DisplayObjectPtr& target, TweenParams params) const;
  void cancel(TweenHandle h) const;
  void cancel(const DisplayObjectPtr& target) const;
};
inline constexpr TransitionApi transition{};

struct TimerApi {
  TimerHandle performWithDelay(double delay, std::function<void()> fn, int iterations = 1) const;
  // Ends silently once `owner` is removed.
  TimerHandle performWithDelay(double delay, std::function<void()> fn, int iterations,
                               const DisplayObjectPtr& owner) const;
  void cancel(TimerHandle h) const;
};
inline constexpr TimerApi timer{};

}  // namespace kx
