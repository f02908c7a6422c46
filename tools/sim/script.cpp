#include "tools/sim/script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/config.h"
#include "app/demo_scene.h"
#include "core/globals.h"
#include "engine/keys.h"
#include "engine/locale.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "tools/sim/args.h"
#include "tools/sim/dump.h"
#include "tools/sim/game_setup.h"
#include "tools/sim/widgets.h"

namespace kx::sim {

// [SECTION] The runner's state

// One hour of the app's clock at 30 frames a second: more is a typing mistake, not a test.
constexpr long long kMaxFrames = 108'000;
constexpr double kMaxWaitMs = 3'600'000;

struct RunnerState {
  Setup setup;
  std::string scratch;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<App> app;
  HeadlessBackend* backend = nullptr;
  // An open batch: the line that opened it and the events waiting for its frame.
  bool batching = false;
  int batchLine = 0;
  std::vector<RawEvent> batch;
  // The script line being run (0 when steps come one by one).
  int line = 0;
  // Widgets pressed by name and not released yet: the touch each one holds and where it began.
  struct Press {
    std::weak_ptr<Widget> widget;
    int id;
    double x, y;
    int line;
  };
  std::map<std::string, Press> presses;
  // Keys of the on-screen keyboard held by label: the touch and where it went down.
  std::map<std::string, Press> keyPresses;

  ~RunnerState() {
    app.reset();
    engine.reset();
    dropScratch();
  }

  void dropScratch() {
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
    scratch.clear();
  }

  void restart() {
    presses.clear();
    app.reset();
    engine.reset();
    dropScratch();
    auto b = makeHeadlessBackend();
    backend = b.get();
    EngineConfig cfg;
    cfg.visibleWidth = setup.width;
    cfg.visibleHeight = setup.height;
    cfg.seed = setup.seed;
    cfg.painter = setup.painter;
    // Decoded ahead as in the window game, so that the sim takes the same road to its pictures.
    if (!setup.demo) cfg.earlyPictures = App::earlyPictures();
    cfg.device.language = setup.lang;
    cfg.device.platform = setup.platform;
    cfg.device.launchUrls = false;
    cfg.device.documentsDir = setup.docs;
    if (setup.docs.empty()) {
      // A run never writes into the player's own folder unless asked to.
      char pattern[] = "/tmp/korvalux-sim-XXXXXX";
      if (const char* d = mkdtemp(pattern)) scratch = d;
      cfg.device.documentsDir = scratch;
    }
    engine = std::make_unique<Engine>(std::move(b), cfg);
    if (setup.demo)
      demo::build(*engine);
    else
      app = std::make_unique<App>(*engine);
  }

  void ensureStarted() {
    if (!engine) restart();
  }

  void frames(long long n) {
    for (long long i = 0; i < n; ++i) engine->frame();
  }

  // An input's events frame by frame. Outside a batch each frame's events are delivered and that
  // frame is run; inside one they all wait for the batch's single frame.
  bool deliver(std::vector<std::vector<RawEvent>> perFrame) {
    for (auto& events : perFrame) {
      for (auto& e : events) {
        if (batching)
          batch.push_back(std::move(e));
        else
          backend->push(std::move(e));
      }
      if (!batching) frames(1);
    }
    return true;
  }
};

namespace {

// [SECTION] Set-up: each changes one setting; the runner then restarts a running app with it

bool setSeed(RunnerState& s, Args& in) {
  long long seed = 0;
  if (!in.integer(seed, "N", 0, std::numeric_limits<long long>::max()) || !in.finish()) return false;
  s.setup.seed = uint64_t(seed);
  return true;
}

bool setLang(RunnerState& s, Args& in) {
  std::string code;
  if (!in.word(code, "CODE") || !in.finish()) return false;
  // The same reading the device gives a language preference, which would drop a bad one silently.
  if (cleanLocaleName(code).empty())
    return in.fail("\"" + code + "\" is not a language code (en, de, de_DE, pt-BR ...)");
  s.setup.lang = code;
  return true;
}

bool setSize(RunnerState& s, Args& in) {
  double w = 0, h = 0;
  // At least the content area, at most what a software frame can sensibly hold.
  if (!in.number(w, "W", 720, 8192) || !in.number(h, "H", 1280, 8192) || !in.finish()) return false;
  s.setup.width = w;
  s.setup.height = h;
  return true;
}

bool setDocs(RunnerState& s, Args& in) {
  const std::string dir = in.restWords();
  if (dir.empty()) return in.fail("missing DIR (docs DIR)");
  s.setup.docs = dir;
  return true;
}

bool setPainter(RunnerState& s, Args& in) {
  std::string kind;
  if (!in.word(kind, "sdl|cpu") || !in.finish()) return false;
  if (kind == "sdl")
    s.setup.painter = PainterKind::sdl;
  else if (kind == "cpu")
    s.setup.painter = PainterKind::cpu;
  else
    return in.fail("painter must be sdl or cpu, not \"" + kind + "\"");
  return true;
}

bool setPlatform(RunnerState& s, Args& in) {
  // Platform names may hold a space ("Mac OS X").
  const std::string name = in.restWords();
  if (name.empty()) return in.fail("missing NAME (platform NAME)");
  s.setup.platform = name;
  return true;
}

bool setScene(RunnerState& s, Args& in) {
  std::string which;
  if (!in.word(which, "app|demo") || !in.finish()) return false;
  if (which != "app" && which != "demo") return in.fail("scene must be app or demo, not \"" + which + "\"");
  s.setup.demo = which == "demo";
  return true;
}

// [SECTION] Time

bool runFrames(RunnerState& s, Args& in) {
  long long n = 0;
  if (!in.integer(n, "N", 0, kMaxFrames) || !in.finish()) return false;
  s.frames(n);
  return true;
}

bool runWait(RunnerState& s, Args& in) {
  double ms = 0;
  if (!in.number(ms, "MS", 0, kMaxWaitMs) || !in.finish()) return false;
  const double until = s.engine->backend().clock() + ms;
  while (s.engine->backend().clock() < until) s.engine->frame();
  return true;
}

// The server answers in real time while the sim's clock runs as fast as frames go: runs frames,
// each after a short real pause, until no request of the app is in flight, at most 10 real seconds.
bool runWaitNet(RunnerState& s, Args& in) {
  if (!in.finish()) return false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.engine->http().pending() > 0) {
    if (std::chrono::steady_clock::now() > giveUp) return in.fail("requests still in flight after 10 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.engine->frame();
  }
  return true;
}

// [SECTION] Inputs: outside a batch each runs its own frames, inside one they wait for `end`

// A point of the visible area, in content units.
bool readPoint(RunnerState& s, Args& in, double& x, double& y) {
  return in.number(x, "X", 0, s.engine->visibleWidth()) && in.number(y, "Y", 0, s.engine->visibleHeight());
}

bool sendTouch(RunnerState& s, Args& in) {
  std::string phase;
  double x = 0, y = 0;
  if (!in.word(phase, "down|move|up")) return false;
  TouchPhase p;
  if (phase == "down")
    p = TouchPhase::began;
  else if (phase == "move")
    p = TouchPhase::moved;
  else if (phase == "up")
    p = TouchPhase::ended;
  else
    return in.fail("the phase must be down, move or up, not \"" + phase + "\"");
  if (!readPoint(s, in, x, y) || !in.finish()) return false;
  return s.deliver({{RawTouch{p, x, y, 0}}});
}

bool tapWidget(RunnerState& s, Args& in);

// "tap 3x 5" is a malformed X, not a widget named 3x.
bool startsLikeANumber(const std::string& word) {
  return std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '+' || word[0] == '-' ||
         word[0] == '.';
}

bool sendTap(RunnerState& s, Args& in) {
  Args look = in;
  std::string first;
  if (look.word(first, "X") && !startsLikeANumber(first)) return tapWidget(s, in);
  double x = 0, y = 0;
  if (!readPoint(s, in, x, y) || !in.finish()) return false;
  return s.deliver({{RawTouch{TouchPhase::began, x, y, 0}}, {RawTouch{TouchPhase::ended, x, y, 0}}});
}

// The rest of the line as one of SDL's key names, in the engine's naming.
bool readKey(Args& in, std::string& name) {
  const std::string sdlName = in.restWords();
  if (sdlName.empty())
    return in.fail("missing NAME (one of SDL's key names: Space, Left, Escape, Return, M ...)");
  name = engineKeyNameOf(sdlName);
  if (name.empty())
    return in.fail("\"" + sdlName +
                   "\" is no key name of SDL's (Space, Left, Escape, Return, M, Keypad Enter ...)");
  return true;
}

bool sendKey(RunnerState& s, Args& in) {
  std::string name;
  if (!readKey(in, name)) return false;
  return s.deliver({{KeyEvent{name, KeyPhase::down, false}, KeyEvent{name, KeyPhase::up, false}}});
}

bool sendKeyDown(RunnerState& s, Args& in) {
  std::string name;
  if (!readKey(in, name)) return false;
  return s.deliver({{KeyEvent{name, KeyPhase::down, false}}});
}

bool sendKeyUp(RunnerState& s, Args& in) {
  std::string name;
  if (!readKey(in, name)) return false;
  return s.deliver({{KeyEvent{name, KeyPhase::up, false}}});
}

// The window manager's close, as a click on the window's close box.
bool sendClose(RunnerState& s, Args& in) {
  if (!in.finish()) return false;
  return s.deliver({{QuitEvent{}}});
}

bool sendText(RunnerState& s, Args& in) {
  const std::string text = in.rest();
  if (text.empty()) return in.fail("missing TEXT (type TEXT)");
  return s.deliver({{TextEvent{text}}});
}

// [SECTION] Widgets by name: a finger on the middle of what can be seen of them

std::string pressedAt(int line) {
  return line > 0 ? " (pressed at line " + std::to_string(line) + ")" : "";
}

// `touch` and `tap X Y` use touch 0; every widget held by name has a touch of its own.
int freeTouchId(const RunnerState& s) {
  for (int id = 1;; ++id) {
    bool used = false;
    for (const auto& [name, p] : s.presses) used = used || p.id == id;
    for (const auto& [label, p] : s.keyPresses) used = used || p.id == id;
    if (!used) return id;
  }
}

bool readWidgetName(RunnerState& s, Args& in, std::string& name) {
  if (!in.word(name, "NAME") || !in.finish()) return false;
  if (!s.app || !GUI)
    return in.fail(s.setup.demo ? "the demo scene has no widgets" : "the toolkit is not loaded");
  return true;
}

std::string unknownWidget(const std::string& name) {
  std::string why = "no widget is named \"" + name + "\"";
  if (GUI->Widgets.empty()) return why + " (there are none)";
  // A few of the names there are, for the typing mistake.
  constexpr int kShown = 8;
  std::string names;
  int n = 0;
  for (const auto& [known, w] : GUI->Widgets) {
    if (n++ == kShown) {
      names += ", ...";
      break;
    }
    names += (names.empty() ? "" : ", ") + known;
  }
  return why + " (there are " + names + ")";
}

// The widget as a finger finds it: registered, shown, and partly on the screen.
bool findPressable(RunnerState& s, Args& in, const std::string& name, Vec2& at) {
  const WidgetPtr w = GUI->GetHandle(name);
  if (!w || !w->valid()) return in.fail(unknownWidget(name));
  const std::string hidden = whyHidden(*w, *s.engine->stage());
  if (!hidden.empty()) return in.fail(name + " cannot be pressed: " + hidden);
  const auto p = pressPoint(*w, {0, 0, s.engine->visibleWidth(), s.engine->visibleHeight()});
  if (!p) return in.fail(name + " cannot be pressed: no part of it is on the screen");
  at = *p;
  return true;
}

bool pressWidget(RunnerState& s, Args& in) {
  std::string name;
  if (!readWidgetName(s, in, name)) return false;
  if (auto held = s.presses.find(name); held != s.presses.end())
    return in.fail(name + " is pressed already" + pressedAt(held->second.line));
  Vec2 at;
  if (!findPressable(s, in, name, at)) return false;
  const int id = freeTouchId(s);
  s.presses[name] = {GUI->GetHandle(name), id, at.x, at.y, s.line};
  return s.deliver({{RawTouch{TouchPhase::began, at.x, at.y, id}}});
}

bool releaseWidget(RunnerState& s, Args& in) {
  std::string name;
  if (!readWidgetName(s, in, name)) return false;
  auto held = s.presses.find(name);
  if (held == s.presses.end()) {
    if (!GUI->GetHandle(name)) return in.fail(unknownWidget(name));
    return in.fail(name + " is not pressed (press " + name + " comes first)");
  }
  const RunnerState::Press p = held->second;
  const WidgetPtr w = p.widget.lock();
  if (!w || !w->valid() || GUI->GetHandle(name) != w)
    return in.fail(name + " was removed after its press" + pressedAt(p.line));
  // The finger lifts where it went down, also when the widget has moved or been hidden since (its
  // handler then hears a release outside it); a hidden widget must still be able to let go.
  s.presses.erase(held);
  return s.deliver({{RawTouch{TouchPhase::ended, p.x, p.y, p.id}}});
}

bool tapWidget(RunnerState& s, Args& in) {
  std::string name;
  if (!readWidgetName(s, in, name)) return false;
  Vec2 at;
  if (!findPressable(s, in, name, at)) return false;
  const int id = freeTouchId(s);
  return s.deliver(
      {{RawTouch{TouchPhase::began, at.x, at.y, id}}, {RawTouch{TouchPhase::ended, at.x, at.y, id}}});
}

// [SECTION] The on-screen keyboard's keys by their labels

bool useOnScreenKeyboard(RunnerState& s, Args& in) {
  std::string mode;
  if (!in.word(mode, "on|off") || !in.finish()) return false;
  if (mode != "on" && mode != "off") return in.fail("keyboard takes on or off, not \"" + mode + "\"");
  if (!s.app || !GUI) return in.fail("the toolkit is not loaded");
  GUI->useOnScreenKeyboard = mode == "on";
  return true;
}

// The key labelled `label` on the keyboard's page in view, found as a finger finds it: the middle
// of its face.
bool findKey(RunnerState& s, Args& in, const std::string& label, Vec2& at) {
  if (!s.app || !GUI) return in.fail("the toolkit is not loaded");
  if (!GUI->Keyboard || GUI->Keyboard->page < 1 || GUI->Keyboard->page > 3)
    return in.fail("no on-screen keyboard is shown");
  const GroupPtr& page = GUI->Keyboard->Pages[GUI->Keyboard->page - 1];
  KeyboardKey* found = nullptr;
  std::vector<std::string> labels;
  forEachObject(page, [&](const DisplayObjectPtr& o) {
    auto* key = dynamic_cast<KeyboardKey*>(o.get());
    if (!key) return;
    labels.push_back(key->label);
    if (key->label == label) found = key;
  });
  if (!found) {
    std::string known;
    for (const std::string& l : labels) known += (known.empty() ? "" : " ") + l;
    return in.fail("no key \"" + label + "\" on the keyboard's page " + std::to_string(GUI->Keyboard->page) +
                   " (its keys: " + known + ")");
  }
  at = found->localToContent(found->faceWidth() / 2, found->faceHeight() / 2);
  return true;
}

bool readKeyLabel(Args& in, std::string& label) { return in.word(label, "LABEL") && in.finish(); }

bool tapKeyboardKey(RunnerState& s, Args& in) {
  std::string label;
  Vec2 at;
  if (!readKeyLabel(in, label) || !findKey(s, in, label, at)) return false;
  const int id = freeTouchId(s);
  return s.deliver({{RawTouch{TouchPhase::began, at.x, at.y, id}}, {RawTouch{TouchPhase::ended, at.x, at.y, id}}});
}

bool pressKeyboardKey(RunnerState& s, Args& in) {
  std::string label;
  Vec2 at;
  if (!readKeyLabel(in, label)) return false;
  if (s.keyPresses.count(label)) return in.fail("the key " + label + " is held already");
  if (!findKey(s, in, label, at)) return false;
  const int id = freeTouchId(s);
  s.keyPresses[label] = {{}, id, at.x, at.y, s.line};
  return s.deliver({{RawTouch{TouchPhase::began, at.x, at.y, id}}});
}

bool releaseKeyboardKey(RunnerState& s, Args& in) {
  std::string label;
  if (!readKeyLabel(in, label)) return false;
  auto held = s.keyPresses.find(label);
  if (held == s.keyPresses.end()) return in.fail("the key " + label + " is not held (press-key comes first)");
  const RunnerState::Press p = held->second;
  s.keyPresses.erase(held);
  return s.deliver({{RawTouch{TouchPhase::ended, p.x, p.y, p.id}}});
}

// [SECTION] Batches

bool openBatch(RunnerState& s, Args& in) {
  if (!in.finish()) return false;
  if (s.batching) return in.fail("a batch is open already (since line " + std::to_string(s.batchLine) + ")");
  s.batching = true;
  s.batchLine = s.line;
  s.batch.clear();
  return true;
}

bool closeBatch(RunnerState& s, Args& in) {
  if (!in.finish()) return false;
  if (!s.batching) return in.fail("no batch is open");
  s.batching = false;
  for (auto& e : s.batch) s.backend->push(std::move(e));
  s.batch.clear();
  s.frames(1);
  return true;
}

// [SECTION] Looking at the app

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool takeShot(RunnerState& s, Args& in) {
  std::string file;
  if (!in.word(file, "FILE.png") || !in.finish()) return false;
  if (!endsWith(file, ".png")) return in.fail("the picture is written as PNG: name it FILE.png, not " + file);
  BitmapPtr frame = s.engine->capture();
  if (!frame) return in.fail("no picture could be rendered");
  if (!frame->savePng(file)) return in.fail("cannot write " + file);
  return true;
}

bool writeDump(RunnerState& s, Args& in) {
  std::string file;
  if (!in.word(file, "FILE.json") || !in.finish()) return false;
  if (!endsWith(file, ".json"))
    return in.fail("the snapshot is written as JSON: name it FILE.json, not " + file);
  std::ofstream out(file);
  out << dumpState(*s.engine, s.app.get()).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
      << "\n";
  if (!out) return in.fail("cannot write " + file);
  return true;
}

bool compareValues(Args& in, const nlohmann::json& a, const std::string& op, const nlohmann::json& b) {
  if (op == "==" || op == "!=") return (a == b) == (op == "==");
  if (!a.is_number() || !b.is_number())
    return in.fail(op + " compares numbers only, not " + a.dump() + " and " + b.dump());
  const double x = a.get<double>(), y = b.get<double>();
  if (op == "<") return x < y;
  if (op == "<=") return x <= y;
  if (op == ">") return x > y;
  return x >= y;
}

bool checkValue(RunnerState& s, Args& in) {
  std::string pointer, op;
  if (!in.word(pointer, "POINTER") || !in.word(op, "OP")) return false;
  if (op != "==" && op != "!=" && op != "<" && op != "<=" && op != ">" && op != ">=")
    return in.fail("unknown comparison \"" + op + "\" (==, !=, <, <=, >, >=)");
  // Verbatim: a text value keeps its spaces.
  const std::string rest = in.rest();
  if (rest.find_first_not_of(" \t") == std::string::npos)
    return in.fail("missing VALUE (expect POINTER OP VALUE)");
  const auto expected = nlohmann::json::parse(rest, nullptr, false);
  if (expected.is_discarded()) return in.fail("the value is not JSON: " + rest);
  nlohmann::json::json_pointer ptr;
  try {
    ptr = nlohmann::json::json_pointer(pointer);
  } catch (const std::exception&) {
    return in.fail("bad pointer " + pointer + " (it starts with / and names keys and indices: /game/score)");
  }
  const nlohmann::json state = dumpState(*s.engine, s.app.get());
  if (!state.contains(ptr)) return in.fail(pointer + " is not in the state");
  const auto& actual = state.at(ptr);
  if (compareValues(in, actual, op, expected)) return true;
  return in.fail(pointer + " " + op + " " + expected.dump() + " failed: it is " + actual.dump());
}

bool checkPixel(RunnerState& s, Args& in) {
  long long x = 0, y = 0, r = 0, g = 0, b = 0, tol = 8;
  const long long w = (long long)std::ceil(s.engine->visibleWidth()),
                  h = (long long)std::ceil(s.engine->visibleHeight());
  if (!in.integer(x, "X", 0, w - 1) || !in.integer(y, "Y", 0, h - 1) || !in.integer(r, "R", 0, 255) ||
      !in.integer(g, "G", 0, 255) || !in.integer(b, "B", 0, 255))
    return false;
  if (in.more() && !in.integer(tol, "TOLERANCE", 0, 255)) return false;
  if (!in.finish()) return false;
  BitmapPtr frame = s.engine->capture();
  if (!frame) return in.fail("no picture could be rendered");
  const uint32_t p = frame->pixel(int(x), int(y));
  const long long pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
  if (std::llabs(pr - r) > tol || std::llabs(pg - g) > tol || std::llabs(pb - b) > tol)
    return in.fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pr) +
                   " " + std::to_string(pg) + " " + std::to_string(pb));
  return true;
}

// [SECTION] Arranging a game

bool arrangeRow(RunnerState&, Args& in) {
  return runGameSetupStep("well", in);
}
bool arrangeBrick(RunnerState&, Args& in) {
  return runGameSetupStep("brick", in);
}
bool arrangeField(RunnerState&, Args& in) {
  return runGameSetupStep("game-set", in);
}

// [SECTION] Opening the app's dialogs

bool openDialog(RunnerState& s, Args& in) {
  std::string which;
  if (!in.word(which, "notify|quit|no-internet")) return false;
  if (!s.app || !s.app->loaded()) return in.fail("the app has not finished loading");
  if (which == "notify") {
    const std::string text = in.rest();
    if (text.empty()) return in.fail("missing TEXT (dialog notify TEXT)");
    s.app->Notify(text);
  } else if (which == "quit") {
    if (!in.finish()) return false;
    s.app->exitApp();
  } else if (which == "no-internet") {
    if (!in.finish()) return false;
    s.app->checkWifi();
  } else {
    return in.fail("unknown dialog \"" + which + "\" (notify, quit, no-internet)");
  }
  return true;
}

// [SECTION] The commands

enum class Kind {
  setUp,    // changes a setting and restarts the app
  time,     // runs frames
  input,    // events for the coming frame(s); the only kind a batch takes
  batch,    // opens or closes a batch
  look,     // reads the state or the picture
  arrange,  // changes a game in progress, or opens one of the app's dialogs, at once
};

struct Command {
  const char* name;
  const char* usage;
  Kind kind;
  bool (*run)(RunnerState&, Args&);
};

constexpr Command kCommands[] = {
    {"seed", "seed N", Kind::setUp, setSeed},
    {"lang", "lang CODE", Kind::setUp, setLang},
    {"size", "size W H", Kind::setUp, setSize},
    {"docs", "docs DIR", Kind::setUp, setDocs},
    {"painter", "painter sdl|cpu", Kind::setUp, setPainter},
    {"platform", "platform NAME", Kind::setUp, setPlatform},
    {"scene", "scene app|demo", Kind::setUp, setScene},
    {"frames", "frames N", Kind::time, runFrames},
    {"wait", "wait MS", Kind::time, runWait},
    {"wait-net", "wait-net", Kind::time, runWaitNet},
    {"touch", "touch down|move|up X Y", Kind::input, sendTouch},
    {"tap", "tap X Y | tap NAME", Kind::input, sendTap},
    {"press", "press NAME", Kind::input, pressWidget},
    {"release", "release NAME", Kind::input, releaseWidget},
    {"key", "key NAME", Kind::input, sendKey},
    {"key-down", "key-down NAME", Kind::input, sendKeyDown},
    {"key-up", "key-up NAME", Kind::input, sendKeyUp},
    {"type", "type TEXT", Kind::input, sendText},
    {"tap-key", "tap-key LABEL", Kind::input, tapKeyboardKey},
    {"press-key", "press-key LABEL", Kind::input, pressKeyboardKey},
    {"release-key", "release-key LABEL", Kind::input, releaseKeyboardKey},
    {"close", "close", Kind::input, sendClose},
    {"batch", "batch", Kind::batch, openBatch},
    {"end", "end", Kind::batch, closeBatch},
    {"shot", "shot FILE.png", Kind::look, takeShot},
    {"dump", "dump FILE.json", Kind::look, writeDump},
    {"expect", "expect POINTER OP VALUE", Kind::look, checkValue},
    {"expect-pixel", "expect-pixel X Y R G B [TOLERANCE]", Kind::look, checkPixel},
    {"well", "well ROW PATTERN", Kind::arrange, arrangeRow},
    {"brick", "brick TYPE [COL ROW]", Kind::arrange, arrangeBrick},
    {"game-set", "game-set FIELD VALUE", Kind::arrange, arrangeField},
    {"dialog", "dialog notify TEXT | dialog quit | dialog no-internet", Kind::arrange, openDialog},
    {"keyboard", "keyboard on|off", Kind::arrange, useOnScreenKeyboard},
};

const Command* findCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Why a command of this kind cannot stand inside a batch.
const char* outsideBatchOnly(Kind kind) {
  switch (kind) {
    case Kind::setUp:
      return "restarts the app";
    case Kind::time:
      return "advances time";
    case Kind::look:
      return "would see the app before the batch arrives";
    case Kind::arrange:
      return "changes the game before the batch arrives";
    case Kind::input:
    case Kind::batch:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

// [SECTION] Running

ScriptRunner::ScriptRunner() : s_(std::make_unique<RunnerState>()) {}
ScriptRunner::~ScriptRunner() = default;

Engine* ScriptRunner::engine() {
  return s_->engine.get();
}
App* ScriptRunner::app() {
  return s_->app.get();
}

bool ScriptRunner::step(const std::string& line, std::string& error) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] == '#') return true;
  const size_t end = std::min(line.find_first_of(" \t", start), line.size());
  const std::string name = line.substr(start, end - start);
  const Command* cmd = findCommand(name);
  if (!cmd) {
    error = "unknown command \"" + name + "\"";
    return false;
  }
  RunnerState& s = *s_;
  if (s.batching) {
    if (const char* why = outsideBatchOnly(cmd->kind)) {
      error = name + ": not inside a batch: it " + why +
              " (only touch, tap, press, release, key, key-down, key-up and type go between batch and end)";
      return false;
    }
  }
  if (cmd->kind != Kind::setUp) s.ensureStarted();
  Args args(std::string_view(line).substr(end), cmd->usage);
  if (!cmd->run(s, args)) {
    error = name + ": " + args.error();
    return false;
  }
  if (cmd->kind == Kind::setUp && s.engine) s.restart();
  return true;
}

bool ScriptRunner::run(std::istream& in, const std::string& scriptName) {
  RunnerState& s = *s_;
  s.batching = false;
  s.batch.clear();
  error_.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Scripts saved with Windows line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    s.line = number;
    std::string error;
    if (!step(line, error)) {
      error_ = scriptName + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  s.line = 0;
  if (s.batching) {
    error_ = scriptName + ":" + std::to_string(s.batchLine) + ": batch: not closed by end";
    s.batching = false;
    s.batch.clear();
    return false;
  }
  s.ensureStarted();
  return true;
}

}  // namespace kx::sim
