#include "tools/sim/script.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/app.h"
#include "app/config.h"
#include "app/demo_scene.h"
#include "tools/sim/dump.h"
#include "tools/sim/game_setup.h"

namespace kx::sim {

ScriptRunner::ScriptRunner() = default;
ScriptRunner::~ScriptRunner() {
  app_.reset();
  engine_.reset();
  dropScratch();
}

void ScriptRunner::dropScratch() {
  std::error_code ec;
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
  scratch_.clear();
}

void ScriptRunner::restart() {
  app_.reset();
  engine_.reset();
  dropScratch();
  auto backend = makeHeadlessBackend();
  backend_ = backend.get();
  EngineConfig cfg;
  cfg.visibleWidth = setup_.width;
  cfg.visibleHeight = setup_.height;
  cfg.seed = setup_.seed;
  cfg.painter = setup_.painter;
  cfg.device.language = setup_.lang;
  cfg.device.platform = setup_.platform;
  cfg.device.launchUrls = false;
  cfg.device.documentsDir = setup_.docs;
  if (setup_.docs.empty()) {
    // A run never writes into the player's own folder unless asked to.
    char pattern[] = "/tmp/korvalux-sim-XXXXXX";
    if (const char* d = mkdtemp(pattern)) scratch_ = d;
    cfg.device.documentsDir = scratch_;
  }
  engine_ = std::make_unique<Engine>(std::move(backend), cfg);
  if (setup_.demo) demo::build(*engine_);
  else app_ = std::make_unique<App>(*engine_);
}

void ScriptRunner::ensureStarted() {
  if (!engine_) restart();
}

void ScriptRunner::frames(long long n) {
  for (long long i = 0; i < n; ++i) engine_->frame();
}

namespace {

bool compare(const nlohmann::json& a, const std::string& op, const nlohmann::json& b) {
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (!a.is_number() || !b.is_number()) return false;
  const double x = a.get<double>(), y = b.get<double>();
  if (op == "<") return x < y;
  if (op == "<=") return x <= y;
  if (op == ">") return x > y;
  if (op == ">=") return x >= y;
  return false;
}

}  // namespace

bool ScriptRunner::step(const std::string& rawLine, std::string& error) {
  std::istringstream in(rawLine);
  std::string cmd;
  if (!(in >> cmd) || cmd[0] == '#') return true;
  auto fail = [&](const std::string& why) {
    error = why;
    return false;
  };

  // Set-up commands restart the app with the new setting.
  if (cmd == "seed" || cmd == "lang" || cmd == "size" || cmd == "docs" || cmd == "painter" || cmd == "platform" ||
      cmd == "scene") {
    if (cmd == "scene") {
      std::string which;
      in >> which;
      if (which != "app" && which != "demo") return fail("scene must be app or demo");
      setup_.demo = which == "demo";
    }
    if (cmd == "platform" && !(in >> setup_.platform)) return fail("platform needs a name");
    if (cmd == "painter") {
      std::string kind;
      in >> kind;
      if (kind == "sdl") setup_.painter = PainterKind::sdl;
      else if (kind == "cpu") setup_.painter = PainterKind::cpu;
      else return fail("painter must be sdl or cpu");
    }
    if (cmd == "seed" && !(in >> setup_.seed)) return fail("seed needs a number");
    if (cmd == "lang" && !(in >> setup_.lang)) return fail("lang needs a code");
    if (cmd == "docs" && !(in >> setup_.docs)) return fail("docs needs a folder");
    if (cmd == "size" && !(in >> setup_.width >> setup_.height)) return fail("size needs a width and a height");
    if (cmd == "size" && (setup_.width < 720 || setup_.height < 1280 || setup_.width > 8192 || setup_.height > 8192))
      return fail("size must be at least 720 x 1280 (the content area) and at most 8192");
    if (engine_) restart();
    return true;
  }

  ensureStarted();
  if (cmd == "frames") {
    long long n = 0;
    if (!(in >> n) || n < 0) return fail("frames needs a count");
    frames(n);
  } else if (cmd == "wait") {
    double ms = 0;
    if (!(in >> ms) || ms < 0) return fail("wait needs milliseconds");
    const double until = engine_->backend().clock() + ms;
    while (engine_->backend().clock() < until) engine_->frame();
  } else if (cmd == "touch") {
    std::string phase;
    double x = 0, y = 0;
    if (!(in >> phase >> x >> y)) return fail("touch needs down|move|up X Y");
    TouchPhase p;
    if (phase == "down") p = TouchPhase::began;
    else if (phase == "move") p = TouchPhase::moved;
    else if (phase == "up") p = TouchPhase::ended;
    else return fail("touch phase must be down, move or up");
    backend_->push(RawTouch{p, x, y, 0});
    frames(1);
  } else if (cmd == "tap") {
    double x = 0, y = 0;
    if (!(in >> x >> y)) return fail("tap needs X Y");
    backend_->push(RawTouch{TouchPhase::began, x, y, 0});
    frames(1);
    backend_->push(RawTouch{TouchPhase::ended, x, y, 0});
    frames(1);
  } else if (cmd == "key") {
    std::string name;
    if (!(in >> name)) return fail("key needs a name");
    backend_->push(KeyEvent{name, KeyPhase::down, false});
    backend_->push(KeyEvent{name, KeyPhase::up, false});
    frames(1);
  } else if (cmd == "type") {
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    backend_->push(TextEvent{text});
    frames(1);
  } else if (cmd == "shot") {
    std::string file;
    if (!(in >> file)) return fail("shot needs a file name");
    BitmapPtr frame = engine_->capture();
    if (!frame) return fail("no picture could be rendered");
    if (!frame->savePng(file)) return fail("cannot write " + file);
  } else if (cmd == "dump") {
    std::string file;
    if (!(in >> file)) return fail("dump needs a file name");
    std::ofstream out(file);
    out << dumpState(*engine_, app_.get()).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!out) return fail("cannot write " + file);
  } else if (cmd == "expect") {
    std::string pointer, op, rest;
    if (!(in >> pointer >> op)) return fail("expect needs POINTER OP VALUE");
    std::getline(in, rest);
    const auto expected = nlohmann::json::parse(rest, nullptr, false);
    if (expected.is_discarded()) return fail("expect: the value is not JSON: " + rest);
    const nlohmann::json state = dumpState(*engine_, app_.get());
    nlohmann::json::json_pointer ptr;
    try {
      ptr = nlohmann::json::json_pointer(pointer);
    } catch (const std::exception&) {
      return fail("expect: bad pointer " + pointer);
    }
    if (!state.contains(ptr)) return fail("expect: " + pointer + " is not in the state");
    const auto& actual = state.at(ptr);
    if (!compare(actual, op, expected))
      return fail("expect " + pointer + " " + op + " " + expected.dump() + " failed: it is " + actual.dump());
  } else if (cmd == "expect-pixel") {
    int x = 0, y = 0, r = 0, g = 0, b = 0, tol = 8;
    if (!(in >> x >> y >> r >> g >> b)) return fail("expect-pixel needs X Y R G B [TOLERANCE]");
    in >> tol;
    BitmapPtr frame = engine_->capture();
    if (!frame) return fail("no picture could be rendered");
    const uint32_t p = frame->pixel(x, y);
    const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
    if (std::abs(pr - r) > tol || std::abs(pg - g) > tol || std::abs(pb - b) > tol)
      return fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pr) + " " +
                  std::to_string(pg) + " " + std::to_string(pb));
  } else if (isGameSetupStep(cmd)) {
    std::string args;
    std::getline(in, args);
    if (!runGameSetupStep(cmd, args, error)) return false;
  } else {
    return fail("unknown command \"" + cmd + "\"");
  }
  return true;
}

bool ScriptRunner::run(std::istream& in, const std::string& scriptName) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string error;
    if (!step(line, error)) {
      std::cerr << scriptName << ":" << number << ": " << error << "\n";
      return false;
    }
  }
  ensureStarted();
  return true;
}

}  // namespace kx::sim
