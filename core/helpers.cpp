#include "core/helpers.h"

#include <cmath>
#include <cstdio>

#include "core/globals.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace kx {

namespace {

// A number the way it reads in a text: no trailing zeros, no exponent below 10^14.
std::string numberText(double v) {
  if (v == 0) return "0";  // also -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

// A white additive cover over the whole visible area, on top of the stage.
ShapePtr newWhiteCover(double alpha) {
  ShapePtr cover = newRect(nullptr, left, top, deviceW, deviceH);
  cover->name = "whiteCover";
  cover->anchorX = cover->anchorY = 0;
  cover->setFillColor({1, 1, 1, 1});
  cover->blendMode = BlendMode::add;
  cover->alpha = alpha;
  return cover;
}

}  // namespace

// [SECTION] Texts and numbers

std::optional<std::vector<std::string>> explode(std::string_view separator, std::string_view text) {
  if (separator.empty()) return std::nullopt;
  std::vector<std::string> pieces;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(separator, pos)) != std::string_view::npos; pos = hit + separator.size())
    pieces.emplace_back(text.substr(pos, hit - pos));
  pieces.emplace_back(text.substr(pos));
  return pieces;
}

std::string separateThousands(const std::string& value) {
  const size_t start = (!value.empty() && value[0] == '-') ? 1 : 0;
  size_t end = start;
  while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
  std::string out = value.substr(0, start);
  const size_t digits = end - start;
  for (size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out += ' ';
    out += value[start + i];
  }
  out += value.substr(end);
  return out;
}

std::string separateThousands(double value) {
  return separateThousands(numberText(value));
}

double round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(value * scale + 0.5) / scale;
}

std::string toMinSec(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // negatives and NaN read as no time
  const double minutes = std::floor(seconds / 60);
  const double rest = round(seconds - 60 * minutes);
  auto twoDigits = [](double v) { return (v < 10 ? "0" : "") + numberText(v); };
  return twoDigits(minutes) + ":" + twoDigits(rest);
}

// [SECTION] Files

bool fileExists(const std::string& name) {
  Engine* e = Engine::current();
  return e && e->device().documentExists(name);
}

// [SECTION] Display groups

void delGroup(const GroupPtr& group) {
  if (!group) return;
  Engine* e = Engine::current();
  while (DisplayObjectPtr child = group->childAt(0)) {
    if (e) e->transitions().cancel(child.get());
    child->removeSelf();
  }
  group->removeSelf();
}

void centerContent(const GroupPtr& group) {
  if (!group) return;
  const double dx = -group->width() / 2, dy = -group->height() / 2;
  for (const DisplayObjectPtr& child : group->children()) {
    child->x += dx;
    child->y += dy;
  }
}

// [SECTION] White fades

void fadeOut(double time, double startAlpha) {
  if (!Engine::current()) return;
  ShapePtr cover = newWhiteCover(startAlpha);
  std::weak_ptr<Shape> weak = cover;
  transition.to(cover, {.time = time, .alpha = 0, .onComplete = [weak] {
                          if (auto c = weak.lock()) c->removeSelf();
                        }});
}

void fadeIn(double time, std::function<void()> onComplete) {
  Engine* e = Engine::current();
  if (!e) return;
  playSound("WOOSH1");
  ShapePtr cover = newWhiteCover(0);
  std::weak_ptr<Shape> weak = cover;
  // The completion runs while the cover is still up, so the next screen's fadeOut cover is already
  // in place when this one goes: the player never sees the screen in between.
  transition.to(cover, {.time = time, .alpha = 1, .onComplete = [weak, onComplete = std::move(onComplete)] {
                          if (onComplete) onComplete();
                          if (auto c = weak.lock()) c->removeSelf();
                        }});
  if (e->audio().isPlaying(1)) e->audio().fadeOut(1, time);
}

// [SECTION] Outlined text

GroupPtr createOutlinedText(const GroupPtr& parent, const std::string& text, double x, double y, double size,
                            bool noShadow, std::optional<Color> color) {
  const Color face = color.value_or(Color{1, 1, 1, 1});
  const Color black{0, 0, 0, 1};
  GroupPtr group = newGroup(parent);
  group->x = x;
  group->y = y;
  auto copy = [&](double dx, double dy, Color c) {
    TextStyle style;
    style.font = Font1.empty() ? Fonts::kYanoneBold : Font1;
    style.size = size;
    style.color = c;
    TextPtr t = newText(group, text, dx, dy, style);
    t->anchorX = 0.5;
    return t;
  };
  if (noShadow)
    copy(0, 0, face);
  else
    copy(16, 16, black)->alpha = 0.35;
  // Ten copies around a circle of radius 4; the angles are 36 × i radians, which scatters them
  // evenly enough and is what the outline has always looked like.
  for (int i = 1; i <= 10; ++i) copy(4 * std::sin(36.0 * i), 4 * std::cos(36.0 * i), black);
  copy(0, 0, face);
  return group;
}

// [SECTION] Screenshot key

void installScreenshotKey() {
  Engine* e = Engine::current();
  if (!e || platform != "Win") return;
  e->input().addKeyListener([](const KeyEvent& key) {
    if (key.keyName != "p" || key.phase != KeyPhase::up) return false;
    Engine* eng = Engine::current();
    if (!eng) return false;
    BitmapPtr shot = eng->capture();
    if (!shot) {
      diag("Screenshot: nothing to capture");
      return false;
    }
    ImagePtr image = newImage(nullptr, shot, centerX, centerY);
    std::weak_ptr<Image> weak = image;
    timer.performWithDelay(100, [weak, shot] {
      Engine* en = Engine::current();
      if (!en) return;
      const std::string name = lang + "_" + numberText(deviceW) + "x" + numberText(deviceH) + "_" +
                               numberText(std::floor(en->now())) + ".png";
      const std::string path = en->device().documentPath(name);
      if (path.empty() || !shot->savePng(path))
        diag("Screenshot: cannot save \"" + name + "\"");
      else
        diag("Screenshot: saved \"" + path + "\"");
      if (auto img = weak.lock()) img->removeSelf();
    });
    // Other listeners may want "p" too.
    return false;
  });
}

}  // namespace kx
