// The SDL window backend: a resizable window showing the frame letterboxed, the mouse as one touch,
// the keyboard, and suspend/resume when the window is minimised or loses focus. F11 and Alt+Enter
// switch between the window and the whole screen (the desktop's own mode, still letterboxed; on an
// X display without a window manager the window covers the screen itself); the window's place,
// size and mode are kept for the next run in a file beside the settings.
//
// Frames reach the screen one of two ways. With a GPU, SDL's accelerated renderer draws them (our
// SDL painter, or the CPU painter's frame as a texture). Without one, an accelerated renderer that
// is really a software rasteriser costs several milliseconds and busy threads per frame, so the CPU
// painter's frame is copied straight into the window's own surface (X shared memory), only what
// the painter repainted. KORVALUX_PRESENT=gpu or =cpu forces either way.
//
// KORVALUX_FRAME_LOG=FILE writes the wall-clock time of every frame shown (milliseconds since the
// epoch, one a line), for measuring the first frame and the frame intervals from outside.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/backend.h"
#include "engine/device.h"
#include "engine/gamepad.h"
#include "engine/engine.h"
#include "engine/letterbox.h"
#include "engine/keys.h"
#include "engine/log.h"
#include "engine/painter_cpu.h"
#include "engine/painter_sdl.h"
#include "engine/text_field.h"
#include "engine/window_manager.h"
#include "engine/window_state.h"

namespace kx {

namespace {

// True when the renderer draws on the CPU (SDL's software renderer, or OpenGL on a software
// rasteriser): then our own CPU painter is several times faster.
bool rendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  const std::string name = info.name;
  if ((info.flags & SDL_RENDERER_SOFTWARE) || name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!glGetString) return false;
  const unsigned char* r = glGetString(0x1F01);  // GL_RENDERER
  const std::string gl = r ? reinterpret_cast<const char*>(r) : "";
  diag("OpenGL renderer: " + gl);
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software") != std::string::npos;
}

// The way asked for by KORVALUX_PRESENT: "gpu", "cpu" (also "software"), or automatic.
enum class PresentWay { automatic, gpu, cpu };

PresentWay presentWayAsked() {
  const char* env = SDL_getenv("KORVALUX_PRESENT");
  const std::string v = env ? env : "";
  if (v == "gpu") return PresentWay::gpu;
  if (v == "cpu" || v == "software") return PresentWay::cpu;
  if (!v.empty()) diag("KORVALUX_PRESENT: unknown value " + v + " (gpu or cpu); choosing by the renderer");
  return PresentWay::automatic;
}

// Whether the machine has a device a GPU driver could use. Without one OpenGL can only be a
// software rasteriser, and finding that out through a GL context costs ~100 ms and tens of
// megabytes (the rasteriser's compiler), so the window surface is chosen without asking.
bool mayHaveGpu() {
#ifndef __linux__
  return true;
#endif
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0 || e.path().filename().string().rfind("card", 0) == 0)
      return true;
  return std::filesystem::exists("/dev/nvidia0", ec);
}

// Xlib reads the locale's whole Compose file (some 5 700 lines, a character at a time: 10 to 25 ms
// of every start here) each time an input method opens, as one does when SDL's video starts, unless
// it may keep what it made of it in a cache folder: XCOMPOSECACHE's, else a ~/.compose-cache that
// few users have (and none for root). Unless the user names one, the game offers its own while its
// video starts. Offered as the window's backend is made, before any thread runs: adding to the
// environment may move it, under a thread reading it.
#ifdef __linux__
class ComposeCacheOffer {
 public:
  ComposeCacheOffer() {
    // Only X11 opens an input method of Xlib's.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (std::getenv("XCOMPOSECACHE") || (driver && *driver && std::string(driver) != "x11")) return;
    const std::string folder = composeCacheFolder();
    offered_ = !folder.empty() && setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0;
  }
  // Once the video has started: the programs the game starts (a browser) keep to their own.
  void withdraw() {
    if (offered_) unsetenv("XCOMPOSECACHE");
    offered_ = false;
  }

 private:
  bool offered_ = false;
};
#else
struct ComposeCacheOffer {
  void withdraw() {}
};
#endif

class WindowBackend : public Backend {
 public:
  ~WindowBackend() override {
    if (surfaceWarming_.joinable()) surfaceWarming_.join();
    if (window_) saveWindowState();
    if (frameLog_) std::fclose(frameLog_);
    pads_.reset();
    painter_.reset();
    if (stream_) SDL_DestroyTexture(stream_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(const EngineConfig& config) override {
    config_ = config;
    if (const char* log = SDL_getenv("KORVALUX_FRAME_LOG"); log && *log) {
      // A line at a time, so that the log is whole even when the game is killed.
      frameLog_ = std::fopen(log, "w");
      if (frameLog_) std::setvbuf(frameLog_, nullptr, _IOLBF, 0);
    }
    SDL_SetHint(SDL_HINT_APP_NAME, config.title.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, config.title.c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // The window manager's close arrives as a window event that the app may answer by asking;
    // SDL_QUIT then comes only from a termination signal, which ends the app at once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Long compositions arrive whole (SDL_TEXTEDITING_EXT) instead of cut at 31 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    composeCache_.withdraw();
    if (!videoStarted) {
      diag(std::string("Cannot start the video system: ") + SDL_GetError());
      return false;
    }
    SDL_Rect usable{0, 0, int(config.contentWidth), int(config.contentHeight)};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w = 0, h = 0;
    defaultWindowSize(usable.w, usable.h, config.contentWidth, config.contentHeight, w, h);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // Where the last run left the window, when that place is still on one of the screens.
    statePath_ = Device(config.device).documentPath(kWindowStateFile);
    const std::optional<WindowState> saved = readWindowState(statePath_);
    if (saved && onSomeDisplay(*saved)) {
      x = saved->x;
      y = saved->y;
      w = saved->width;
      h = saved->height;
    }
    window_ = SDL_CreateWindow(config.title.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      diag(std::string("Cannot open the window: ") + SDL_GetError());
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowW, kMinWindowH);
    setIcon();
    rememberWindowed();
    if (saved && saved->fullscreen) setFullscreen(true);
    // Text input starts switched on under most desktops; it is only wanted while a field is focused.
    SDL_StopTextInput();
    const PresentWay asked = presentWayAsked();
    bool softwareRenderer = false;
    if (asked == PresentWay::gpu || (asked == PresentWay::automatic && mayHaveGpu())) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
      if (renderer_) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0) diag(std::string("Renderer: ") + info.name);
      }
      softwareRenderer = renderer_ && rendersInSoftware(renderer_);
      if (softwareRenderer && asked == PresentWay::automatic) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    if (!renderer_) {
      // Without this hint SDL 2.26 still shows the window surface through an OpenGL texture.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (!surface) {
        diag(std::string("Cannot draw into the window: ") + SDL_GetError());
        return false;
      }
      warmSurface(surface);
      diag("Presenting through the window surface");
    }
    int ow = 0, oh = 0;
    outputSize(ow, oh);
    const Letterbox lb = fitContent(ow, oh, config.contentWidth, config.contentHeight);
    visibleW_ = lb.visibleWidth;
    visibleH_ = lb.visibleHeight;
    // Without a renderer only the CPU painter can draw; with one, the SDL painter unless told
    // otherwise or the renderer draws on the CPU anyway.
    const bool cpu = !renderer_ || config.painter == PainterKind::cpu ||
                     (config.painter == PainterKind::automatic && softwareRenderer);
    if (cpu) {
      auto p = std::make_unique<CpuPainter>();
      cpuPainter_ = p.get();
      painter_ = std::move(p);
      diag("Drawing with the CPU painter");
    } else {
      auto p = std::make_unique<SdlPainter>(renderer_);
      sdlPainter_ = p.get();
      painter_ = std::move(p);
    }
    start_ = SDL_GetPerformanceCounter();
    nextFrame_ = 0;
    return true;
  }

  const char* name() const override { return "window"; }
  bool headless() const override { return false; }
  double visibleWidth() const override { return visibleW_; }
  double visibleHeight() const override { return visibleH_; }

  double clock() const override {
    return double(SDL_GetPerformanceCounter() - start_) * 1000.0 / double(SDL_GetPerformanceFrequency());
  }

  Painter* painter() override { return painter_.get(); }
  bool drawsEveryFrame() const override { return true; }

  // The size in pixels of what frames are shown on.
  void outputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    else SDL_GetWindowSizeInPixels(window_, &w, &h);
  }

  // The frame keeps the visible area the window was opened with.
  Letterbox currentLetterbox() const {
    int w = 0, h = 0;
    outputSize(w, h);
    return fitFrame(w, h, config_.contentWidth, config_.contentHeight, visibleW_, visibleH_);
  }

  // Window coordinates may differ from renderer pixels on high-density screens.
  Vec2 toContent(int wx, int wy) const {
    int ww = 1, wh = 1, rw = 1, rh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    outputSize(rw, rh);
    const double px = wx * double(rw) / std::max(1, ww), py = wy * double(rh) / std::max(1, wh);
    return windowToContent(currentLetterbox(), px, py, visibleW_, visibleH_);
  }

  void pollEvents(std::vector<RawEvent>& out) override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        // Only a termination signal: the window's close comes as its own window event.
        case SDL_QUIT: out.push_back(QuitEvent{false}); break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
            mouseDown_ = true;
            const Vec2 p = toContent(ev.button.x, ev.button.y);
            out.push_back(RawTouch{TouchPhase::began, p.x, p.y, 0});
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown_) {
            const Vec2 p = toContent(ev.motion.x, ev.motion.y);
            out.push_back(RawTouch{TouchPhase::moved, p.x, p.y, 0});
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
            mouseDown_ = false;
            const Vec2 p = toContent(ev.button.x, ev.button.y);
            out.push_back(RawTouch{TouchPhase::ended, p.x, p.y, 0});
          }
          break;
        case SDL_MOUSEWHEEL: {
          // Vertical turns only; a flipped wheel reports them reversed.
          const double dy = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.preciseY : ev.wheel.preciseY;
          if (dy != 0) {
            const Vec2 p = toContent(ev.wheel.mouseX, ev.wheel.mouseY);
            out.push_back(WheelEvent{p.x, p.y, dy});
          }
          break;
        }
        case SDL_KEYDOWN:
          if (fullscreenKey(ev.key)) {
            if (!ev.key.repeat) setFullscreen(!fullscreen_);
            break;
          }
          if (pasteKey(ev.key)) {
            paste(out);
            break;
          }
          [[fallthrough]];
        case SDL_KEYUP:
          if (fullscreenKey(ev.key)) break;
          out.push_back(KeyEvent{engineKeyName(ev.key.keysym.sym), ev.type == SDL_KEYDOWN ? KeyPhase::down : KeyPhase::up,
                                 ev.key.repeat != 0});
          break;
        case SDL_WINDOWEVENT: windowEvent(ev.window, out); break;
        case SDL_TEXTINPUT: out.push_back(TextEvent{ev.text.text}); break;
        // The input method's unfinished text; the _EXT form carries one longer than 31 bytes.
        case SDL_TEXTEDITING: out.push_back(TextEvent{ev.edit.text, true}); break;
        case SDL_TEXTEDITING_EXT:
          out.push_back(TextEvent{ev.editExt.text ? ev.editExt.text : "", true});
          SDL_free(ev.editExt.text);
          break;
        default:
          if (pads_) pads_->handle(ev, clock(), out);
          break;
      }
    }
    if (pads_) pads_->repeat(clock(), out);
  }

  // F11, or Alt+Enter: the whole screen or the window.
  static bool fullscreenKey(const SDL_KeyboardEvent& k) {
    if (k.keysym.sym == SDLK_F11) return true;
    return (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT);
  }

  void setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (on) {
      rememberWindowed();
      coversScreenItself_ = noWindowManager(window_);
    }
    if (coversScreenItself_) {
      // Nobody to ask: the window is moved over the whole screen, and raised.
      SDL_Rect screen;
      if (on && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0) {
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_RaiseWindow(window_);
      }
    } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      diag(std::string("Cannot switch the whole screen ") + (on ? "on: " : "off: ") + SDL_GetError());
      return;
    }
    fullscreen_ = on;
    wholeSurface_ = true;
    // Back in the window: where it was before, whatever size the screen's mode left behind.
    if (!on && windowed_.width > 0) {
      SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
  }

  // The window's place and size while it is a window (neither whole-screen nor maximised).
  void rememberWindowed() {
    if (fullscreen_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) return;
    WindowState s;
    SDL_GetWindowPosition(window_, &s.x, &s.y);
    SDL_GetWindowSize(window_, &s.width, &s.height);
    windowed_ = s;
  }

  void saveWindowState() {
    rememberWindowed();
    if (statePath_.empty() || windowed_.width <= 0) return;
    WindowState s = windowed_;
    s.fullscreen = fullscreen_;
    writeWindowState(statePath_, s);
  }

  // Whether a good part of the saved window lies on one of the screens connected now.
  static bool onSomeDisplay(const WindowState& s) {
    const SDL_Rect r{s.x, s.y, s.width, s.height};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect d, hit;
      if (SDL_GetDisplayBounds(i, &d) == 0 && SDL_IntersectRect(&r, &d, &hit) && hit.w >= kMinWindowW / 2 &&
          hit.h >= kMinWindowH / 2)
        return true;
    }
    return false;
  }

  // The game's icon from the resources; the system's default when it cannot be read.
  void setIcon() {
    Engine* engine = Engine::current();
    if (!engine) return;
    const std::string path = engine->resourcePath("icons/hicolor/64x64/apps/net.korvalux.Korvalux.png");
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (!icon) {
      diag("Window: no icon at " + path);
      return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // Ctrl+V (Cmd+V), or Shift+Insert, while a field takes text.
  static bool pasteKey(const SDL_KeyboardEvent& k) {
    if (!SDL_IsTextInputActive()) return false;
    const Uint16 mod = k.keysym.mod;
    if (k.keysym.sym == SDLK_v) return (mod & (KMOD_CTRL | KMOD_GUI)) && !(mod & KMOD_ALT);
    return k.keysym.sym == SDLK_INSERT && (mod & KMOD_SHIFT);
  }

  // Pasted text arrives as typed text, so the field's owner filters it like any other.
  static void paste(std::vector<RawEvent>& out) {
    if (!SDL_HasClipboardText()) return;
    // Never null; "" (still to be freed) when the clipboard cannot be read.
    char* clip = SDL_GetClipboardText();
    const std::string line = pastedLine(clip ? clip : "");
    SDL_free(clip);
    if (!line.empty()) out.push_back(TextEvent{line});
  }

  void windowEvent(const SDL_WindowEvent& w, std::vector<RawEvent>& out) {
    if (w.event == SDL_WINDOWEVENT_CLOSE) {
      out.push_back(QuitEvent{true});
      return;
    }
    // Uncovered or resized: the window surface must be shown whole again.
    if (w.event == SDL_WINDOWEVENT_EXPOSED || w.event == SDL_WINDOWEVENT_SIZE_CHANGED) wholeSurface_ = true;
    if (w.event == SDL_WINDOWEVENT_MOVED || w.event == SDL_WINDOWEVENT_SIZE_CHANGED) rememberWindowed();
    const bool away = w.event == SDL_WINDOWEVENT_MINIMIZED || w.event == SDL_WINDOWEVENT_FOCUS_LOST;
    const bool back = w.event == SDL_WINDOWEVENT_RESTORED || w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    if (away && !suspended_) {
      suspended_ = true;
      // A touch in progress cannot end while the window is away.
      if (mouseDown_) {
        mouseDown_ = false;
        out.push_back(RawTouch{TouchPhase::cancelled, 0, 0, 0});
      }
      out.push_back(SystemEvent{SystemEventType::suspend});
    } else if (back && suspended_) {
      suspended_ = false;
      out.push_back(SystemEvent{SystemEventType::resume});
    }
  }

  void setTextInput(bool on, const Bounds& area) override {
    if (!on) {
      SDL_StopTextInput();
      return;
    }
    // The system's input method places its window next to this rectangle (window coordinates).
    int ww = 1, wh = 1, rw = 1, rh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    outputSize(rw, rh);
    const Letterbox lb = currentLetterbox();
    const double pixel = double(ww) / std::max(1, rw), s = lb.scale * pixel;
    SDL_Rect r{int(lb.originX * pixel + area.xMin * s), int(lb.originY * pixel + area.yMin * s),
               int(area.width() * s), int(area.height() * s)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
  }

  void present() override {
    showFrame();
    if (frameLog_) {
      timespec ts;
      clock_gettime(CLOCK_REALTIME, &ts);
      std::fprintf(frameLog_, "%.3f\n", double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6);
    }
  }

  void showFrame() {
    if (!renderer_) return presentToSurface();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* t = sdlPainter_ ? sdlPainter_->target() : uploadCpuFrame();
    if (t) {
      const Letterbox lb = currentLetterbox();
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
      const SDL_FRect dst{float(lb.originX), float(lb.originY), float(painter_->frameWidth() * lb.scale),
                          float(painter_->frameHeight() * lb.scale)};
      SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
  }

  // The CPU painter's frame goes up into a streaming texture each frame.
  SDL_Texture* uploadCpuFrame() {
    const Bitmap* f = cpuPainter_ ? cpuPainter_->frame() : nullptr;
    if (!f) return nullptr;
    int tw = 0, th = 0;
    if (stream_) SDL_QueryTexture(stream_, nullptr, nullptr, &tw, &th);
    if (!stream_ || tw != f->width() || th != f->height()) {
      if (stream_) SDL_DestroyTexture(stream_);
      stream_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, f->width(),
                                  f->height());
      if (!stream_) return nullptr;
    }
    SDL_UpdateTexture(stream_, nullptr, f->pixels(), f->pitchPixels() * 4);
    return stream_;
  }

  // A new window surface is memory shared with the display server that nothing has touched yet: the
  // first frame copied into it would take a page fault on every page of it (~5 ms for 720 × 1280).
  // A thread touches each page while the app starts; the first frame waits for it to be done.
  void warmSurface(const SDL_Surface* s) {
    auto* pixels = static_cast<volatile uint8_t*>(s->pixels);
    const size_t bytes = size_t(s->pitch) * size_t(s->h);
    if (!pixels || bytes == 0) return;
    surfaceWarming_ = std::thread([pixels, bytes] {
      // Each byte keeps its value; only the page is brought in.
      for (size_t i = 0; i < bytes; i += 4096) pixels[i] = pixels[i];
    });
  }

  // Whether the surface's pixels are laid out as the painter's (32 bits, blue first; the frame is
  // opaque, so its alpha may be read as unused).
  static bool sameLayout(const SDL_Surface* s) {
    const Uint32 fmt = s->format->format;
    return fmt == SDL_PIXELFORMAT_ARGB8888 || fmt == SDL_PIXELFORMAT_RGB888;
  }

  // Where the letterbox puts a frame of w × h pixels (painted at frameScale_) in the window surface.
  SDL_Rect frameRect(const SDL_Surface* s, int w, int h) const {
    const Letterbox lb = currentLetterbox();
    const int ox = int(lb.originX), oy = int(lb.originY);
    const double k = lb.scale / frameScale_;
    return {ox, oy, std::min(s->w - ox, int(std::lround(w * k))), std::min(s->h - oy, int(std::lround(h * k)))};
  }

  // Shown smaller than the content, the CPU painter's frame is painted at the size it is shown at,
  // straight into the window surface: at the content's own size it would cost more to paint, and
  // then a stretch. (A GPU renderer scales the content's frame for nothing.)
  FrameSize frameSize() const override {
    FrameSize f = Backend::frameSize();
    if (renderer_ || !cpuPainter_) return f;
    const Letterbox lb = currentLetterbox();
    if (!(lb.scale > 0) || lb.scale >= 1) return f;  // (no pixels at all while minimised)
    int ow = 0, oh = 0;
    outputSize(ow, oh);
    // The visible area at that scale, within the window (a millionth spared for rounding).
    const auto pixels = [&](double units, int room) {
      return std::clamp(int(std::ceil(units * lb.scale - 1e-6)), 1, std::max(1, room));
    };
    f.width = pixels(visibleW_, ow - int(lb.originX));
    f.height = pixels(visibleH_, oh - int(lb.originY));
    f.scale = lb.scale;
    return f;
  }

  // Where in the window surface a frame shown pixel for pixel lies (origin ox, oy), or false when it
  // is shown scaled or the surface's pixels are laid out otherwise.
  bool frameAtOwnSize(const SDL_Surface* s, int w, int h, int& ox, int& oy) const {
    const SDL_Rect r = frameRect(s, w, h);
    ox = r.x;
    oy = r.y;
    return sameLayout(s) && ox >= 0 && oy >= 0 && r.w == w && r.h == h;
  }

  // Without a renderer, a frame shown pixel for pixel is painted straight into the window surface:
  // nothing is copied when it is shown.
  void aboutToPaint(const FrameSize& frame) override {
    frameScale_ = frame.scale;
    if (renderer_ || !cpuPainter_) return;
    // It writes the pages the painter is about to.
    if (surfaceWarming_.joinable()) surfaceWarming_.join();
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    int ox = 0, oy = 0;
    if (s && s->pixels && !SDL_MUSTLOCK(s) && frameAtOwnSize(s, frame.width, frame.height, ox, oy)) {
      paintedSurface_ = s;
      cpuPainter_->paintInto(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(oy) * s->pitch +
                                                         size_t(ox) * 4),
                             s->pitch / 4);
    } else {
      paintedSurface_ = nullptr;
      cpuPainter_->paintInto(nullptr, 0);
    }
  }

  // The CPU painter's frame in the window surface. Shown pixel for pixel, the frame was painted
  // there already; scaled, it is stretched there (bilinear where the layouts agree). Either way only
  // what the painter repainted since the last frame is sent to the screen.
  void presentToSurface() {
    if (surfaceWarming_.joinable()) surfaceWarming_.join();
    const Bitmap* f = cpuPainter_ ? cpuPainter_->frame() : nullptr;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!f || !s || SDL_LockSurface(s) != 0) return;
    if (s != surface_ || s->w != surfaceW_ || s->h != surfaceH_) {
      surface_ = s;
      surfaceW_ = s->w;
      surfaceH_ = s->h;
      wholeSurface_ = true;
    }
    int ox = 0, oy = 0;
    const bool ownSize = frameAtOwnSize(s, f->width(), f->height(), ox, oy);
    if (f->isView() && (s != paintedSurface_ || !ownSize)) {
      // The surface changed under the frame painted into it: the next one is painted whole.
      SDL_UnlockSurface(s);
      cpuPainter_->repaintAll();
      wholeSurface_ = true;
      return;
    }
    const int dw = f->width(), dh = f->height();
    if (wholeSurface_) {
      if (f->isView()) {
        // Black bars around the frame, which is in place.
        const SDL_Rect bars[4] = {{0, 0, s->w, oy},
                                  {0, oy + dh, s->w, s->h - oy - dh},
                                  {0, oy, ox, dh},
                                  {ox + dw, oy, s->w - ox - dw, dh}};
        SDL_FillRects(s, bars, 4, SDL_MapRGB(s->format, 0, 0, 0));
      } else {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
      }
    }
    const bool wholeFrame = cpuPainter_->takeDamage(damage_) || wholeSurface_;
    if (ownSize) {
      if (wholeFrame) damage_.assign(1, CpuPainter::Rect{0, 0, dw, dh});
      changedRects_.clear();
      for (const CpuPainter::Rect& r : damage_) {
        const int x0 = std::clamp(r.x0, 0, dw), x1 = std::clamp(r.x1, x0, dw);
        const int y0 = std::clamp(r.y0, 0, dh), y1 = std::clamp(r.y1, y0, dh);
        if (x0 == x1 || y0 == y1) continue;
        if (!f->isView())
          for (int y = y0; y < y1; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y + oy) * s->pitch + size_t(x0 + ox) * 4,
                        f->pixels() + size_t(y) * f->pitchPixels() + x0, size_t(x1 - x0) * 4);
        changedRects_.push_back(SDL_Rect{x0 + ox, y0 + oy, x1 - x0, y1 - y0});
      }
      SDL_UnlockSurface(s);
      sendChanged();
      return;
    }
    const SDL_Rect dst = frameRect(s, dw, dh);
    if (sameLayout(s) && dst.w > 0 && dst.h > 0) {
      // Stretched in place, on the window rows that show what changed.
      if (wholeFrame) damage_.assign(1, CpuPainter::Rect{0, 0, dw, dh});
      cpuPainter_->stretchFrame(
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(dst.y) * s->pitch + size_t(dst.x) * 4),
          s->pitch / 4, dst.w, dst.h, damage_, stretchedRows_);
      SDL_UnlockSurface(s);
      changedRects_.clear();
      for (const CpuPainter::Rect& r : stretchedRows_)
        changedRects_.push_back(SDL_Rect{dst.x + r.x0, dst.y + r.y0, r.x1 - r.x0, r.y1 - r.y0});
      sendChanged();
      return;
    }
    SDL_UnlockSurface(s);
    // Other layouts: SDL converts while it scales (the frame is opaque, so its alpha changes nothing).
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(f->pixels()), f->width(), f->height(),
                                                          32, f->pitchPixels() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    SDL_Rect to = dst;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(src, nullptr, s, &to);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
    wholeSurface_ = false;
  }

  // The changed rectangles of the window surface to the screen (all of a surface new or cleared).
  void sendChanged() {
    if (wholeSurface_) SDL_UpdateWindowSurface(window_);
    else if (!changedRects_.empty())
      SDL_UpdateWindowSurfaceRects(window_, changedRects_.data(), int(changedRects_.size()));
    wholeSurface_ = false;
  }

  // Nobody presses a pad's button before there is something to see: SDL's game controllers (a
  // library loaded and the devices scanned, ~2.5 ms) start once the first frame is out.
  void firstFrameShown() override {
    if (!pads_) pads_ = std::make_unique<Gamepads>();
  }

  void holdFrame(double until) override {
    const double wait = until - clock();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
  }

  void waitNextFrame() override {
    const double frameMs = 1000.0 / config_.fps;
    nextFrame_ += frameMs;
    const double now = clock();
    // After a long stall (a blocking call, a dragged window) start the schedule afresh.
    if (nextFrame_ < now - 2 * frameMs) nextFrame_ = now;
    const double wait = nextFrame_ - now;
    if (wait > 0) SDL_Delay(Uint32(wait));
  }

 private:
  EngineConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  SdlPainter* sdlPainter_ = nullptr;
  CpuPainter* cpuPainter_ = nullptr;
  SDL_Texture* stream_ = nullptr;
  // Without a renderer: the window surface last drawn into, the painter's damage taken for it and
  // the rectangles sent this frame.
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  SDL_Surface* paintedSurface_ = nullptr;  // the surface the painter paints into, if it does
  bool wholeSurface_ = true;
  std::vector<CpuPainter::Rect> damage_;
  std::vector<SDL_Rect> changedRects_;
  std::vector<CpuPainter::Rect> stretchedRows_;
  std::thread surfaceWarming_;
  std::FILE* frameLog_ = nullptr;
  ComposeCacheOffer composeCache_;
  double visibleW_ = 720, visibleH_ = 1280;
  double frameScale_ = 1;  // frame pixels per content unit of the frame being painted or shown
  Uint64 start_ = 0;
  double nextFrame_ = 0;
  bool mouseDown_ = false;
  bool suspended_ = false;
  // The smallest window that still shows the game readably.
  static constexpr int kMinWindowW = 180, kMinWindowH = 320;
  std::unique_ptr<Gamepads> pads_;
  std::string statePath_;
  WindowState windowed_;
  bool fullscreen_ = false;
  // The whole screen without a window manager: the window itself is moved and sized to cover it.
  bool coversScreenItself_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend() { return std::make_unique<WindowBackend>(); }

}  // namespace kx
