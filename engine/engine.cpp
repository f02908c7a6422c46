#include "engine/engine.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "engine/log.h"

namespace kx {

Engine* Engine::current_ = nullptr;

namespace {

// Assets sit next to the executable in the build tree, or under <prefix>/share/korvalux when
// installed; KORVALUX_RESOURCES overrides both.
std::string findResourceDir() {
  if (const char* env = SDL_getenv("KORVALUX_RESOURCES"); env && *env) {
    std::string d = env;
    return d.back() == '/' ? d : d + "/";
  }
  std::string base;
  if (char* b = SDL_GetBasePath()) {
    base = b;
    SDL_free(b);
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!base.empty() && fs::exists(fs::path(base) / "fonts", ec)) return base;
  const fs::path installed = fs::path(base) / ".." / "share" / "korvalux";
  if (!base.empty() && fs::exists(installed / "fonts", ec)) return (installed.lexically_normal()).string() + "/";
  return base.empty() ? std::string("./") : base;
}

}  // namespace

bool ImageSheet::hasFrame(const std::string& name) const {
  for (const auto& [n, r] : frames)
    if (n == name) return true;
  return false;
}

Bounds ImageSheet::frame(const std::string& name) const {
  for (const auto& [n, r] : frames)
    if (n == name) return r;
  return {};
}

Engine::Engine(std::unique_ptr<Backend> backend, EngineConfig config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      device_([this] {
        DeviceOptions d = config_.device;
        d.seed = config_.seed;
        return d;
      }()),
      stage_(std::make_shared<Group>()),
      input_(stage_) {
  if (current_) diag("Engine: a second engine replaces the current one");
  current_ = this;
  stage_->name = "stage";
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) diag(std::string("Cannot start SDL: ") + SDL_GetError());
  // SDL works out the CPU's features on first use, and two threads doing that at once can leave SSE2
  // out for good: surfaces then blit the slow way and no sound converts (every mono effect fails as
  // "Unrecognized audio format"). Asked here, before the threads that decode pictures and open the
  // sound device.
  SDL_HasSSE2();
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  resourceDir_ = findResourceDir();
  decodeEarlyPictures();
  fonts_ = std::make_unique<Fonts>(resourceDir_ + "fonts/");
  ok_ = backend_->open(config_);
  // The early pictures' workers ready each picture for the painter too, where readying one touches
  // nothing but the picture (the CPU painter's). Another painter readies it where it draws.
  earlyPainter_.set_value(earlyWorkers_.empty() ? nullptr : painterForAnyThread());
  now_ = backend_->clock();
  // The sound device opens, and libcurl loads, once the first frame is shown (frame()): both load
  // libraries, which holds the dynamic loader that the first frame's threads need to start.
  http_.holdStart(true);
  // The device opens after the window is up, too, so that no two threads start parts of SDL at once.
  // Without one the game runs silent, with the same timing of sounds and their ends; headless there
  // is no device to wait for.
  std::function<std::unique_ptr<Audio>()> openDevice;
  if (!backend_->headless())
    openDevice = [] {
      std::string why;
      std::unique_ptr<Audio> mixer = makeMixerAudio(why);
      if (!mixer) diag("Audio: no sound device (" + why + "); the game runs silent");
      return mixer;
    };
  audio_ = makeDeferredAudio(std::move(openDevice),
                             [this] { return makeRecordingAudio([this] { return now_; }); });
}

Engine::~Engine() {
  for (auto& w : earlyWorkers_) w.join();
  early_.clear();
  rastersAhead_.dropUntaken();
  // Everything that may hold textures or run callbacks goes before the backend and SDL.
  http_.cancelAll();
  transitions_.cancelAll();
  timers_.cancelAll();
  frameListeners_.clear();
  pumps_.clear();
  stage_->removeSelf();
  stage_.reset();
  audio_.reset();
  bitmaps_.clear();
  fonts_.reset();
  backend_.reset();
  if (current_ == this) current_ = nullptr;
}

void Engine::setResourceDir(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  resourceDir_ = std::move(dir);
  bitmaps_.clear();
}

std::string Engine::resourcePath(const std::string& relative) const {
  if (!relative.empty() && relative[0] == '/') return relative;
  return resourceDir_ + relative;
}

// A couple of workers, each decoding its share in the order given: the pictures are few, and the
// window's opening on the main thread spends much of its time waiting for the display.
void Engine::decodeEarlyPictures() {
  constexpr size_t kWorkers = 2;
  std::vector<std::vector<std::pair<std::string, std::promise<BitmapPtr>>>> shares(kWorkers);
  for (size_t i = 0; i < config_.earlyPictures.size(); ++i) {
    const std::string full = resourcePath(config_.earlyPictures[i]);
    if (early_.contains(full)) continue;
    std::promise<BitmapPtr> decoded;
    early_[full] = decoded.get_future().share();
    shares[i % kWorkers].emplace_back(full, std::move(decoded));
  }
  const std::shared_future<Painter*> painter = earlyPainter_.get_future().share();
  for (auto& share : shares) {
    if (share.empty()) continue;
    earlyWorkers_.emplace_back([share = std::move(share), painter]() mutable {
#ifdef __linux__
      // Behind the main thread, which meanwhile opens the window in many short round trips to the
      // display: on two CPUs, decoding at its side made each of them wait for a CPU.
      setpriority(PRIO_PROCESS, 0, 10);
#endif
      // The painter is known once the window is open; until then the pictures decoded wait for it,
      // and the next ones are decoded meanwhile.
      std::vector<BitmapPtr> pictures(share.size());
      size_t handed = 0;
      const auto handOver = [&](size_t upTo) {
        for (; handed < upTo; ++handed) {
          if (Painter* p = painter.get(); p && pictures[handed]) p->prepare(*pictures[handed]);
          share[handed].second.set_value(std::move(pictures[handed]));
        }
      };
      for (size_t i = 0; i < share.size(); ++i) {
        pictures[i] = Bitmap::load(share[i].first);
        if (painter.wait_for(std::chrono::seconds(0)) == std::future_status::ready) handOver(i + 1);
      }
      handOver(share.size());
      SDL_TLSCleanup();  // what SDL keeps for this thread (see endLibraryThread)
    });
  }
}

Painter* Engine::painterForAnyThread() {
  Painter* p = backend_->painter();
  return p && p->preparesOnAnyThread() ? p : nullptr;
}

void Engine::rasterAhead(const Shape& shape) {
  if (!backend_->drawsEveryFrame()) return;
  Painter* painter = painterForAnyThread();
  rastersAhead_.start(shape, [painter](const Bitmap& raster) {
    if (painter) painter->prepare(raster);
  });
}

BitmapPtr Engine::loadBitmap(const std::string& path) {
  const std::string full = resourcePath(path);
  if (BitmapPtr shown = bitmaps_.find(full)) return shown;
  BitmapPtr b;
  if (auto e = early_.find(full); e != early_.end()) {
    b = e->second.get();
    early_.erase(e);
  } else {
    b = Bitmap::load(full);
  }
  // Failures are not remembered, so a file that appears later can still be read.
  if (!b) return b;
  bitmaps_.insert(full, b);
  if (Painter* p = backend_->painter()) p->prepare(*b);
  return b;
}

ListenerId Engine::addFrameListener(FrameListener l) {
  frameListeners_.push_back({nextListener_, std::move(l)});
  return nextListener_++;
}

void Engine::removeFrameListener(ListenerId id) {
  for (auto& [i, l] : frameListeners_)
    if (i == id) l = nullptr;
}

ListenerId Engine::addFramePump(std::function<void()> pump) {
  pumps_.push_back({nextListener_, std::move(pump)});
  return nextListener_++;
}

void Engine::removeFramePump(ListenerId id) {
  for (auto& [i, p] : pumps_)
    if (i == id) p = nullptr;
}

void Engine::frame() {
  now_ = backend_->clock();

  std::vector<RawEvent> events;
  backend_->pollEvents(events);
  for (const auto& ev : events) {
    if (const auto* t = std::get_if<RawTouch>(&ev)) input_.dispatchTouch(*t, now_);
    else if (const auto* k = std::get_if<KeyEvent>(&ev)) dispatchKey(*k);
    else if (const auto* t = std::get_if<TextEvent>(&ev)) {
      if (auto f = focusField_.lock(); f && !f->removed()) {
        if (t->composing)
          f->compose(t->text);
        else
          f->typed(t->text);
      }
    }
    else if (const auto* s = std::get_if<SystemEvent>(&ev)) input_.dispatchSystem(*s);
    else if (const auto* w = std::get_if<WheelEvent>(&ev)) input_.dispatchWheel(*w);
    else if (const auto* q = std::get_if<QuitEvent>(&ev)) {
      auto handler = closeHandler_;
      if (!q->fromWindow || !handler || !handler()) quit_ = true;
    }
  }

  if (auto f = focusField_.lock()) {
    if (f->removed()) setKeyboardFocus(nullptr);
    else f->tick(now_, true);
  }

  timers_.fire(now_);
  transitions_.step(now_);
  // Listeners added during the frame start with the next one.
  const size_t n = frameListeners_.size();
  for (size_t i = 0; i < n; ++i) {
    FrameListener l = frameListeners_[i].second;
    if (l) l(now_);
  }
  std::erase_if(frameListeners_, [](const auto& p) { return !p.second; });

  http_.pump();
  audio_->pump();
  const size_t np = pumps_.size();
  for (size_t i = 0; i < np; ++i) {
    auto p = pumps_[i].second;
    if (p) p();
  }
  std::erase_if(pumps_, [](const auto& p) { return !p.second; });

  if (backend_->drawsEveryFrame()) {
    render();
    rastersAhead_.dropUntaken();
    holdForSteadyFrames();
    backend_->present();
  }
  // The first frame is out: what loads libraries may start.
  if (frameCount_ == 0) {
    audio_->beginOpening();
    http_.holdStart(false);
    backend_->firstFrameShown();
  }
  ++frameCount_;
  backend_->waitNextFrame();
}

// A frame is shown as long after its start as the slowest of the last three seconds' frames took
// to be ready (at most 60 % of a frame), not the moment it is ready: shown at once, every frame a
// few milliseconds slower to paint than the one before showed that much late, and one 7 ms slower
// turned a step of 33 ms into one of 40. What a frame shows is the moment it started either way.
void Engine::holdForSteadyFrames() {
  const double ready = backend_->clock() - now_;
  readyAfter_[readyAfterNext_++ % readyAfter_.size()] = ready;
  if (frameCount_ == 0) return;  // the first frame as soon as there is one
  const double hold = std::min(*std::max_element(readyAfter_.begin(), readyAfter_.end()),
                               kMaxHoldOfFrame * 1000.0 / config_.fps);
  if (ready < hold) backend_->holdFrame(now_ + hold);
}

void Engine::setKeyboardFocus(const TextFieldPtr& field) {
  auto old = focusField_.lock();
  if (old.get() == field.get()) return;
  focusField_ = field;
  if (old) {
    // An unfinished composition is dropped, not typed.
    old->compose("");
    old->tick(now_, false);
    if (!old->removed()) old->emit(UserInputPhase::ended);
  }
  // The "ended" handler may have moved the focus on already.
  if (focusField_.lock() != field) return;
  if (field && !field->removed()) {
    // The input method's window goes by the field's whole box, not by the text drawn in it.
    const Vec2 a = field->localToContent(0, 0), b = field->localToContent(field->fieldWidth(), field->fieldHeight());
    backend_->setTextInput(true, {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    field->emit(UserInputPhase::began);
  } else {
    focusField_.reset();
    backend_->setTextInput(false, {});
  }
}

TextField* Engine::keyboardFocus() const {
  auto f = focusField_.lock();
  return f && !f->removed() ? f.get() : nullptr;
}

void Engine::dispatchKey(const KeyEvent& e) {
  auto f = focusField_.lock();
  if (!f || f->removed()) {
    input_.dispatchKey(e);
    return;
  }
  // While a field has the focus, keys edit it and are not game controls. During a composition
  // they are the input method's (Enter commits it there, Escape cancels it).
  if (e.phase != KeyPhase::down || f->composing()) return;
  if (e.keyName == "backspace") f->backspace();
  else if (e.keyName == "return" || e.keyName == "enter" || e.keyName == "keypad enter") f->submit();
  else if (e.keyName == "back") setKeyboardFocus(nullptr);
}

void Engine::run() {
  while (!quit_) frame();
}

void Engine::render() {
  Painter* p = backend_->painter();
  if (!p) return;
  const Backend::FrameSize f = backend_->frameSize();
  backend_->aboutToPaint(f);
  p->beginFrame(f.width, f.height, f.scale);
  lastStats_ = renderTree(*p, *stage_, f.width, f.height, f.scale);
  p->endFrame();
}

BitmapPtr Engine::capture() {
  Painter* p = backend_->painter();
  if (!p) return nullptr;
  render();
  return p->readFrame();
}

// [SECTION] Making display objects

namespace {

Engine& eng() {
  // Making display objects without an engine is a programming error; fail loudly in every build.
  Engine* e = Engine::current();
  if (!e) {
    std::fputs("Korvalux: display objects need a running engine\n", stderr);
    std::abort();
  }
  return *e;
}

template <class T>
std::shared_ptr<T> place(const GroupPtr& parent, std::shared_ptr<T> obj, double x, double y) {
  obj->x = x;
  obj->y = y;
  (parent ? parent : eng().stage())->insert(obj);
  return obj;
}

}  // namespace

GroupPtr newGroup(const GroupPtr& parent) { return place(parent, std::make_shared<Group>(), 0, 0); }

ImagePtr newImage(const GroupPtr& parent, const std::string& path, double x, double y) {
  auto img = place(parent, std::make_shared<Image>(eng().loadBitmap(path), Bounds{}), x, y);
  img->name = path;
  return img;
}

ImagePtr newImage(const GroupPtr& parent, const BitmapPtr& bitmap, double x, double y) {
  return place(parent, std::make_shared<Image>(bitmap, Bounds{}), x, y);
}

ImagePtr newImageFrame(const GroupPtr& parent, const ImageSheet& sheet, const std::string& frame, double x,
                       double y) {
  const Bounds r = sheet.frame(frame);
  if (r.empty()) diag("Unknown sheet frame \"" + frame + "\"");
  auto img = place(parent, std::make_shared<Image>(r.empty() ? nullptr : sheet.bitmap, r), x, y);
  img->name = frame;
  return img;
}

ShapePtr newRect(const GroupPtr& parent, double x, double y, double w, double h) {
  return place(parent, std::make_shared<Shape>(w, h, 0), x, y);
}

ShapePtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double radius) {
  return place(parent, std::make_shared<Shape>(w, h, radius), x, y);
}

LinePtr newLine(const GroupPtr& parent, double x1, double y1, double x2, double y2, double width) {
  return place(parent, std::make_shared<Line>(x2 - x1, y2 - y1, width), x1, y1);
}

TextPtr newText(const GroupPtr& parent, const std::string& text, double x, double y, TextStyle style) {
  return place(parent, std::make_shared<Text>(text, std::move(style)), x, y);
}

TextFieldPtr newTextField(const GroupPtr& parent, double x, double y, double w, double h) {
  auto f = place(parent, std::make_shared<TextField>(w, h), x, y);
  f->setText("");
  return f;
}

// [SECTION] Facades

TweenHandle TransitionApi::to(const DisplayObjectPtr& target, TweenParams params) const {
  return eng().transitions().to(target, std::move(params), eng().now());
}
void TransitionApi::cancel(TweenHandle h) const { eng().transitions().cancel(h); }
void TransitionApi::cancel(const DisplayObjectPtr& target) const { eng().transitions().cancel(target.get()); }

TimerHandle TimerApi::performWithDelay(double delay, std::function<void()> fn, int iterations) const {
  return eng().timers().performWithDelay(
      delay, [fn = std::move(fn)](int) { if (fn) fn(); }, iterations, eng().now());
}
TimerHandle TimerApi::performWithDelay(double delay, std::function<void()> fn, int iterations,
                                       const DisplayObjectPtr& owner) const {
  return eng().timers().performWithDelay(
      delay, [fn = std::move(fn)](int) { if (fn) fn(); }, iterations, eng().now(), owner);
}
void TimerApi::cancel(TimerHandle h) const { eng().timers().cancel(h); }

}  // namespace kx
