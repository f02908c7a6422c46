/*
 * Fills the stage with one scene that exercises the display engine, using a checkerboard and a
 * four-frame sheet painted pixel by pixel instead of loaded pictures. Everything hangs under one
 * root group, and later objects are drawn over earlier ones, so the order of creation is part of
 * the picture. Tweens then run on the engine's clock, while touch, tap, key and system listeners
 * all report into a single status line. The listeners reach the scene's objects through weak
 * pointers, so they neither keep them alive nor fail once they are gone.
 */
#include "app/demo_scene.h"

#include <cmath>
#include <string>

namespace kx::demo {

namespace {

// An 8 × 8 checkerboard of two colours, 64 pixels across.
BitmapPtr makeChecker() {
  BitmapPtr b = Bitmap::create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Integer division gives the square's column and row, and an even sum is dark: pixel (0, 0)
      // is dark, (8, 0) light and (8, 8) dark again.
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      // Rows are stepped by the bitmap's pitch, which need not equal its width of 64.
      b->pixels()[y * b->pitchPixels() + x] = dark ? packArgb(255, 60, 70, 110) : packArgb(255, 200, 170, 90);
    }
  b->changed();
  return b;
}

// A small sheet of four frames: a disc, a ring, a diamond and a white square with a soft edge.
ImageSheet makeSheet() {
  ImageSheet s;
  s.bitmap = Bitmap::create(256, 64);
  uint32_t* p = s.bitmap->pixels();
  const int pitch = s.bitmap->pitchPixels();
  for (int f = 0; f < 4; ++f)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Distances are taken from the pixel's centre to the frame's middle at (32, 32), which
        // keeps the shapes symmetric.
        const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, d = std::hypot(dx, dy);
        double a = 0;
        // Coverage falls from 1 to 0 over the last pixel, which smooths the edge: the disc is
        // solid up to a distance of 27 and gone at 28. The ring is solid from 21 to 27 in the same
        // way.
        if (f == 0) a = std::clamp(28 - d, 0.0, 1.0);
        if (f == 1) a = std::clamp(4 - std::abs(d - 24), 0.0, 1.0);
        if (f == 2) a = std::clamp(28 - (std::abs(dx) + std::abs(dy)), 0.0, 1.0);
        // The distance to the nearest side, divided by 6, makes the soft edge: the outermost pixel
        // gets 0.5 / 6, an alpha of 21, and the seventh one in is the first to be opaque.
        if (f == 3) a = std::clamp(std::min({x + 0.5, 63.5 - x, y + 0.5, 63.5 - y}) / 6, 0.0, 1.0);
        // Frames lie side by side, so pixel 10 of frame 2 is in column 138. The colour is plain
        // white, which leaves each picture's hue to its tint.
        p[y * pitch + f * 64 + x] = packArgb(uint8_t(a * 255), 255, 255, 255);
      }
  s.bitmap->changed();
  const char* names[4] = {"disc", "ring", "diamond", "square"};
  // These bounds must match the columns painted above; the names are what newImageFrame is asked
  // for below.
  for (int f = 0; f < 4; ++f) s.frames.push_back({names[f], Bounds{f * 64.0, 0, f * 64.0 + 64, 64}});
  return s;
}

// Wrapping, alignment and embossing keep their defaults here; callers set them on the returned
// copy.
TextStyle style(const char* font, double size, Color c) {
  TextStyle s;
  s.font = font;
  s.size = size;
  s.color = c;
  return s;
}

}  // namespace

void build(Engine& engine) {
  // Only the backdrop follows the visible size. Everything else stands at fixed places laid out
  // for 720 × 1280 content units.
  const double W = engine.visibleWidth(), H = engine.visibleHeight();
  auto root = newGroup();
  root->name = "demo";

  // Backdrop and a repeating picture that scrolls.
  auto back = newRect(root, 0, 0, W, H);
  // With both anchors at 0, x and y name the top-left corner; objects that keep the default
  // anchors are placed by their centre.
  back->anchorX = back->anchorY = 0;
  back->setFillColor({16 / 255.0f, 20 / 255.0f, 40 / 255.0f, 1});
  back->name = "backdrop";

  auto tiles = newRect(root, 20, 20, 680, 140);
  tiles->anchorX = tiles->anchorY = 0;
  // The tile's size is a fraction of the rectangle's, so each axis is divided by its own side: 48
  // of 680 across and 48 of 140 down keep the tiles square.
  tiles->setFill(TextureFill{makeChecker(), {}, 48.0 / 680, 48.0 / 140, 0, 0});
  tiles->setStroke(4, {1, 1, 1, 1});
  tiles->name = "tiles";
  transition.to(tiles, {.time = 4000, .iterations = 0, .fillX = 1, .fillY = 1});

  // Fills: linear gradient, stripes, radial gradient, rounded rectangle with stroke.
  auto grad = newRect(root, 110, 320, 180, 130);
  grad->setFill(GradientFill{{1, 0.8f, 0.2f, 1}, {0.6f, 0, 0.4f, 1}, "down"});
  grad->name = "gradient";
  auto grad2 = newRect(root, 300, 320, 180, 130);
  grad2->setFill(GradientFill{{0.1f, 0.9f, 1, 1}, {0.1f, 0.2f, 0.8f, 0.2f}, "right"});
  grad2->name = "gradientRight";
  auto stripes = newRect(root, 520, 320, 180, 130);
  stripes->setFill(StripeFill{{16, 16, 16, 16}, 45, {1, 1, 1, 1}});
  stripes->alpha = 0.5;
  stripes->name = "stripes";

  auto vignette = newRect(root, 360, 580, 700, 200);
  vignette->setFill(RadialFill{{1, 0.9f, 0.6f, 1}, {0, 0, 0, 0}, 0.5, 0.5, 0.1, 0.5, 1});
  vignette->name = "radial";

  // Made before the wrapped paragraphs, which lie on top of it.
  auto panel = newRoundedRect(root, 360, 810, 620, 160, 32);
  panel->setFill(GradientFill{{1, 0.75f, 0.25f, 0.8f}, {0.75f, 0.25f, 0, 0.8f}, "right"});
  panel->setStroke(6, {0.85f, 0.85f, 0.85f, 1});
  panel->name = "roundedRect";

  // Texts: plain, embossed, wrapped with each alignment.
  auto title = newText(root, "KORVALUX ENGINE", 360, 205, style(Fonts::kYanoneBold, 64, {1, 1, 1, 1}));
  title->name = "title";
  auto emb = style(Fonts::kYanoneBold, 48, {1, 0.85f, 0.3f, 1});
  emb.embossed = true;
  emb.highlight = {1, 1, 1, 0.6f};
  emb.shadow = {0, 0, 0, 0.9f};
  newText(root, "Embossed text", 360, 490, emb)->name = "embossed";
  const char* para = "A wrapped paragraph in DejaVu Sans that runs over several lines.";
  const TextAlign aligns[3] = {TextAlign::left, TextAlign::center, TextAlign::right};
  for (int i = 0; i < 3; ++i) {
    auto s = style(Fonts::kDejaVuSans, 20, {0.1f, 0.05f, 0, 1});
    s.wrapWidth = 180;
    s.align = aligns[i];
    // Columns 180 wide with centres 200 apart leave gaps of 20, and at 160, 360 and 560 they fit
    // the panel's span of 50 to 670.
    auto t = newText(root, para, 160 + i * 200, 810, s);
    t->name = "wrapped";
  }

  // Sheet frames with anchors, scale, rotation and an additive glow.
  auto sheetGroup = newGroup(root);
  sheetGroup->name = "sheet";
  sheetGroup->x = 0;
  sheetGroup->y = 0;
  const ImageSheet sheet = makeSheet();
  auto disc = newImageFrame(sheetGroup, sheet, "disc", 90, 1000);
  disc->setTint({0.3f, 1, 0.4f, 1});
  auto ring = newImageFrame(sheetGroup, sheet, "ring", 200, 1000);
  ring->blendMode = BlendMode::add;
  ring->setTint({1, 0.6f, 0.2f, 1});
  // The ring grows to twice its size while fading out, which gives the glow.
  transition.to(ring, {.time = 1200, .iterations = 0, .easing = easing::outQuad, .xScale = 2, .yScale = 2, .alpha = 0});
  auto diamond = newImageFrame(sheetGroup, sheet, "diamond", 320, 1000);
  // Anchored at its bottom-left corner, so (320, 1000) is that corner and not the middle.
  diamond->anchorX = 0;
  diamond->anchorY = 1;
  diamond->xScale = 1.5;
  diamond->rotation = 20;
  diamond->setTint({0.5f, 0.7f, 1, 1});
  auto spin = newImageFrame(sheetGroup, sheet, "square", 480, 1000);
  spin->setTint({1, 0.3f, 0.6f, 1});
  // A full turn ends in the starting pose, so a repeat shows no jump.
  transition.to(spin, {.time = 3000, .iterations = 0, .rotation = 360});
  auto line = newLine(sheetGroup, 560, 960, 690, 1040, 6);
  line->setFillColor({1, 1, 0.4f, 1});
  auto line2 = newLine(sheetGroup, 560, 1040, 690, 960, 3);
  line2->setFillColor({0.4f, 1, 1, 0.7f});

  // Blend modes: two additive squares overlapping; a blue-tinted picture under a multiplied yellow.
  auto addRed = newRect(root, 100, 1150, 160, 100);  // 20..180 across
  addRed->setFillColor({1, 0, 0, 1});
  addRed->blendMode = BlendMode::add;
  addRed->name = "addRed";
  auto addGreen = newRect(root, 200, 1150, 120, 100);  // 140..260 across
  addGreen->setFillColor({0, 1, 0, 1});
  addGreen->blendMode = BlendMode::add;
  addGreen->name = "addGreen";

  auto clip = newGroup(root);
  clip->name = "clipped";
  clip->x = 330;
  clip->y = 1090;
  // The clip is in the group's own coordinates, so on the stage it spans 330 to 470 across and
  // 1090 to 1190 down.
  clip->setClip({0, 0, 140, 100});
  // Reaches from 1050 to 1250 on the stage, past the clip at both ends, so kClipOutside at y =
  // 1230 lies in the rectangle but is cut away.
  auto clipped = newRect(clip, 70, 60, 120, 200);
  clipped->setFillColor({1, 0.5f, 0, 1});
  // Covers 1110 to 1150 on the stage, which leaves kClipInside at y = 1170 plain orange.
  auto screen = newRect(clip, 70, 40, 120, 40);
  screen->setFillColor({0.3f, 0.3f, 1, 1});
  screen->blendMode = BlendMode::screen;

  auto tinted = newImageFrame(root, sheet, "square", 600, 1150);
  tinted->setTint({0, 0, 1, 1});
  tinted->name = "tinted";
  auto mul = newRect(root, 620, 1150, 40, 64);  // 600..640 across, over the right of the picture
  // Multiplying blue (0, 0, 1) by yellow (1, 1, 0) leaves black. The left part of the picture,
  // from 568 to 600, stays uncovered for kTinted.
  mul->setFillColor({1, 1, 0, 1});
  mul->blendMode = BlendMode::multiply;
  mul->name = "multiply";

  // Input: the green disc can be dragged (it takes the touch's focus); the status line shows the last
  // touch, tap, key and system event, and the frame rate.
  auto status = newText(root, "drag the green disc", 360, 1215, style(Fonts::kDejaVuSans, 20, {1, 1, 1, 0.8f}));
  status->name = "status";
  std::weak_ptr<Text> weakStatus = status;
  auto say = [weakStatus](const std::string& line) {
    if (auto s = weakStatus.lock()) s->setText(line);
  };
  // A strong pointer here would make the disc own itself through its own listener, and it would
  // never be freed.
  std::weak_ptr<Image> weakDisc = disc;
  disc->setTouchListener([&engine, weakDisc, say](const TouchEvent& e) {
    auto d = weakDisc.lock();
    if (!d) return false;
    if (e.phase == TouchPhase::began) engine.input().setFocus(d, e.id);
    // The touch arrives in content units, while x and y belong to the parent's space; the
    // conversion keeps the drag right even if the group is moved.
    const Vec2 local = d->parent()->contentToLocal(e.x, e.y);
    d->x = local.x;
    d->y = local.y;
    say(std::string("touch ") + touchPhaseName(e.phase) + " " + std::to_string(int(e.x)) + ", " +
        std::to_string(int(e.y)));
    return true;
  });
  ring->setTapListener([say](const TapEvent& e) {
    say("tap " + std::to_string(int(e.x)) + ", " + std::to_string(int(e.y)));
    return true;
  });
  engine.input().addKeyListener([say](const KeyEvent& e) {
    say("key " + e.keyName + (e.phase == KeyPhase::down ? " down" : " up") + (e.repeat ? " (repeat)" : ""));
    // True claims the key, so it is not passed on.
    return true;
  });
  engine.input().addSystemListener([say](const SystemEvent& e) {
    say(e.type == SystemEventType::suspend ? "suspended" : "resumed");
  });
  auto fps = newText(root, "", 700, 1265, style(Fonts::kDejaVuSans, 16, {0.6f, 0.7f, 0.9f, 1}));
  // Anchored on the right, so the figure's right edge stays at 700 whatever its length.
  fps->anchorX = 1;
  fps->name = "fps";
  std::weak_ptr<Text> weakFps = fps;
  // Start time in milliseconds and frames counted since; -1 means that no frame has come yet. It
  // is shared because the listener's own captures are read-only.
  auto since = std::make_shared<std::pair<double, int>>(-1, 0);
  engine.addFrameListener([weakFps, since](double now) {
    auto f = weakFps.lock();
    if (!f) return;
    if (since->first < 0) since->first = now;
    ++since->second;
    if (now - since->first >= 1000) {
      // Divides by the time really passed, as a window seldom closes at exactly 1000 ms: 31 frames
      // in 1033 ms still show 30 fps.
      f->setText(std::to_string(int(std::lround(since->second * 1000.0 / (now - since->first)))) + " fps");
      *since = {now, 0};
    }
  });

  // A fading caption at the bottom.
  auto hint = newText(root, "demo scene", 360, 1250, style(Fonts::kDejaVuSans, 22, {0.7f, 0.8f, 1, 1}));
  hint->name = "hint";
  transition.to(hint, {.time = 1500, .iterations = 0, .easing = easing::inOutSine, .alpha = 0.3});
}

}  // namespace kx::demo
