#include "screens/title.h"

#include <cmath>
#include <string>

#include "core/ads.h"
#include "core/bricks.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/loader.h"
#include "core/network.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

Device& device() { return Engine::current()->device(); }

// A screen-sized rectangle from the top-left corner, tiled with a picture.
ShapePtr newScrollLayer(const GroupPtr& parent, const std::string& picture, double scaleX, double scaleY) {
  auto layer = newRect(parent, 0, 0, deviceW, deviceH);
  layer->anchorX = layer->anchorY = 0;
  layer->setFill(TextureFill{Engine::current()->loadBitmap(picture), {}, scaleX, scaleY, 0, 0});
  return layer;
}

// A whole number of content units inside [a, b], so a random place never leaves its band.
int randomUnits(double a, double b) { return device().randomInt(int(std::ceil(a)), int(std::floor(b))); }

// Scales a picture to w × h units; an empty picture (a missing file or frame) keeps its scale.
void stretchTo(const ImagePtr& image, double w, double h) {
  if (image->width() > 0 && image->height() > 0) {
    image->xScale = w / image->width();
    image->yScale = h / image->height();
  }
}

// Scales a picture uniformly to a width of w units.
void scaleToWidth(const ImagePtr& image, double w) {
  if (image->width() > 0) image->xScale = image->yScale = w / image->width();
}

// A texture offset wrapped into [0, 1).
double wrapped(double offset) { return offset - std::floor(offset); }

}  // namespace

// [SECTION] Building

void TitleScreen::create() {
  Engine* engine = Engine::current();
  if (!engine) {
    diag("Title: no engine to build the title screen on");
    return;
  }
  if (built()) cleanUp();
  const ImageSheet noSheet;
  if (!Sheet1Tex) diag("Title: atlas 1 is not loaded; its pictures stay empty");
  const ImageSheet& atlas = Sheet1Tex ? *Sheet1Tex : noSheet;

  GrpScreen = newGroup();
  GrpScreen->name = "GrpScreen";
  // Back layer: one repetition spans 350 × 350 units.
  BGScroll1 = newScrollLayer(GrpScreen, "gfx/bgtile9.jpg", 350 / deviceW, 350 / deviceH);
  BGScroll1->name = "BGScroll1";

  // Smoke: one repetition spans 1024 × 1024 units.
  BGScroll2 = newScrollLayer(GrpScreen, "gfx/smoke.png", 256 / (0.25 * deviceW), 256 / (0.25 * deviceH));
  BGScroll2->blendMode = BlendMode::screen;
  BGScroll2->name = "BGScroll2";

  // The falling bricks lie between the smoke and the vignette.
  GrpBricks = newGroup(GrpScreen);
  GrpBricks->name = "GrpBricks";
  addFallingBricks();

  auto vignette = newImageFrame(GrpScreen, atlas, "hole", centerX, centerY);
  stretchTo(vignette, deviceW, deviceH);
  vignette->alpha = 0.65;
  vignette->name = "vignette";

  GrpCorners = newGroup(GrpScreen);
  GrpCorners->name = "GrpCorners";
  const Vec2 corners[4] = {{0, 0}, {deviceW, 0}, {deviceW, deviceH}, {0, deviceH}};
  for (const Vec2& c : corners) {
    auto glow = newImageFrame(GrpCorners, atlas, "flare", c.x, c.y);
    scaleToWidth(glow, deviceH);
    glow->blendMode = BlendMode::add;
    showCorner(glow);
  }

  Flare = newImageFrame(GrpScreen, atlas, "flare", centerX, centerY);
  Flare->name = "Flare";
  Flare->blendMode = BlendMode::add;
  Flare->setTint({1, 0.8f, 0.2f, 1});
  scaleToWidth(Flare, 0.7 * deviceH);
  const double flareScale = Flare->xScale;
  Flare->xScale = Flare->yScale = 0.1;
  transition.to(Flare, {.time = 1000, .easing = easing::outQuad, .xScale = flareScale, .yScale = flareScale});

  TextStyle copyrightStyle;
  copyrightStyle.font = Font1;
  copyrightStyle.size = 3.5 * vh;
  auto copyright = newText(GrpScreen, std::string(kCopyrightLine), centerX, 0.98 * deviceH, copyrightStyle);
  copyright->anchorY = 1;
  copyright->name = "copyright";

  // The logo halves meet at 18 % of the height, sliding in from opposite sides.
  const double logoY = 18 * vh;
  auto upper = newImage(GrpScreen, "gfx/logo_upper.png");
  upper->name = "logoUpper";
  scaleToWidth(upper, deviceW);
  upper->anchorY = 1;
  upper->x = deviceW + upper->width() * upper->xScale;
  upper->y = logoY;
  transition.to(upper, {.time = 2000, .easing = easing::outBounce, .x = centerX});

  auto lower = newImage(GrpScreen, "gfx/logo_lower.png");
  lower->name = "logoLower";
  scaleToWidth(lower, deviceW);
  lower->anchorY = 0;
  lower->setTint({1, 0.8f, 0.5f, 1});
  lower->x = -lower->width() * lower->xScale;
  lower->y = logoY;
  transition.to(lower, {.time = 2000, .easing = easing::outBounce, .x = centerX});

  GrpFlares = newGroup(GrpScreen);
  GrpFlares->name = "GrpFlares";
  for (int i = 0; i < 8; ++i) {
    auto sparkle = newImageFrame(GrpFlares, atlas, "flare");
    sparkle->blendMode = BlendMode::add;
    sparkle->alpha = 0;
    showSparkle(sparkle, logoY);
  }

  // The menu slides in; the windows it opens wait hidden.
  startingGame_ = false;
  if (GUI) {
    buildMenu();
    buildDifficultyWindow();
    buildSettingsWindow();
    buildLeaderboardWindow();
  } else {
    diag("Title: no toolkit, so no menu");
  }
  // News newer than the last read arrived in this run (a reply after this build shows at the next).
  if (gotNews) showNewsIcon();

  // The delayed sounds are tied to the screen, so a title torn down early leaves no timer behind;
  // playSound still judges mute and free channels when they are due.
  playSound("CHEERS");
  for (double delay : {750.0, 1500.0})
    soundTimers_.push_back(timer.performWithDelay(delay, [] { playSound("BAM"); }, 1, GrpScreen));

  Audio& audio = engine->audio();
  Music = audio.loadStream(engine->resourcePath("snd/title.ogg"));
  audio.setVolume(1, Options.musicVolume);
  audio.play(Music, {.channel = 1, .loops = -1});

  fadeOut();

  // Online, the leaderboard is asked for now; its reply finds the hook only while the title stands.
  // The last probe decides, without a notice: offline, TOP PLAYERS gives the notice when pressed.
  onBestPlayersReply = [this](const std::vector<LeaderboardEntry>& entries) { fillScoreList(&entries); };
  if (isOnline) fillScoreList();

  // The banner at the bottom (nothing in the ad-free edition).
  if (Ad) Ad->showBannerAd("bottom");

  updateListener_ = engine->addFrameListener([this](double) { update(); });
}

void TitleScreen::addFallingBricks() {
  if (Options.minFX) return;
  for (int typ : {1, 2, 3, 4, 5, 6, 7, 1}) {
    const BrickRecord data = getBrickData(typ);
    if (data.pieces == 0) continue;  // getBrickData has said why
    auto brick = std::make_shared<FallingBrick>();
    GrpBricks->insert(brick);
    brick->name = "brick" + std::to_string(typ);
    brick->xScale = brick->yScale = 1.25;
    for (int i = 0; i < data.pieces; ++i) {
      auto square = createSquareSprite(data.color, brick, false, 0.3 * squareW);
      square->x = data.cs[size_t(i)] * squareW;
      square->y = data.rs[size_t(i)] * squareW;
    }
    centerContent(brick);
    brick->reset();
  }
}

// [SECTION] Falling bricks

namespace {

// The brick's box in its parent's units, as scaled and turned right now.
Bounds currentBox(const FallingBrick& brick) { return brick.localTransform().mapBounds(brick.localBox()); }

}  // namespace

void FallingBrick::reset() {
  isVisible = false;
  x = device().randomInt(0, int(deviceW));
  y = -0.5 * currentBox(*this).height();
  dir = device().randomInt(-40, 40) * M_PI / 180;
  spd = 2 + 3 * device().randomFraction();
  vr = 0.5 + 1.5 * device().randomFraction();
}

void FallingBrick::step() {
  isVisible = true;
  rotation += vr;
  x += std::sin(dir) * spd;
  y += std::cos(dir) * spd;
  const Bounds box = currentBox(*this);
  const double w = box.width(), h = box.height();
  if (x < -w || x > deviceW + w || y < -h || y > deviceH + h) reset();
}

// [SECTION] Animation cycles

void TitleScreen::showCorner(const std::weak_ptr<Image>& weakGlow) {
  auto glow = weakGlow.lock();
  if (!glow || glow->removed()) return;
  transition.cancel(glow);
  glow->alpha = 0;
  if (!brickColors.empty()) glow->setTint(brickColors[device().randomInt(0, int(brickColors.size()) - 1)]);
  const double delay = device().randomInt(0, 4000);
  const double fadeInTime = device().randomInt(1000, 2000);
  const double peak = 0.6 + 0.3 * device().randomFraction();
  const double fadeOutTime = device().randomInt(500, 1500);
  transition.to(glow, {.time = fadeInTime, .delay = delay, .alpha = peak});
  transition.to(glow, {.time = fadeOutTime,
                       .delay = delay + fadeInTime,
                       .alpha = 0,
                       .onComplete = [this, weakGlow] { showCorner(weakGlow); }});
}

void TitleScreen::showSparkle(const std::weak_ptr<Image>& weakSparkle, double oy) {
  auto sparkle = weakSparkle.lock();
  if (sparkle) transition.cancel(sparkle);
  if (!sparkle || sparkle->removed()) return;
  const double size = device().randomInt(25, 50) * vw;
  scaleToWidth(sparkle, size);
  sparkle->x = randomUnits(0.2 * deviceW, 0.6 * deviceW);
  sparkle->y = oy + randomUnits(-0.1 * deviceH, 0.1 * deviceH);
  sparkle->rotation = 0;
  const double delay = device().randomInt(0, 4000);
  const double peak = 0.5 + 0.4 * device().randomFraction();
  const double fadeOutTime = device().randomInt(500, 1500);
  transition.to(sparkle, {.time = 250, .delay = delay, .alpha = peak});
  transition.to(sparkle, {.time = fadeOutTime,
                          .delay = delay + 250,
                          .xScale = 0.1,
                          .yScale = 0.1,
                          .alpha = 0,
                          .rotation = 35,
                          .onComplete = [this, weakSparkle, oy] { showSparkle(weakSparkle, oy); }});
}

// [SECTION] Every frame

void TitleScreen::update() {
  if (!built()) return;
  const double t = Engine::current()->now();

  BGScroll1->setFillOffset(std::sin(t * 0.0001), wrapped(BGScroll1->getProp(Prop::fillY) - 0.005));
  BGScroll2->setFillOffset(1.25 * std::sin(t * 0.0001), wrapped(BGScroll2->getProp(Prop::fillY) - 0.0055));

  if (const WidgetPtr marker = GUI ? GUI->GetHandle("IMG_MARKER1") : nullptr)
    marker->alpha = 0.5 + 0.4 * std::sin(t * 0.01);

  for (const DisplayObjectPtr& child : GrpBricks->children())
    if (auto brick = std::dynamic_pointer_cast<FallingBrick>(child)) brick->step();

  Flare->alpha = 0.6 + 0.3 * std::sin(t * 0.001);
  Flare->rotation += 0.75;
}

// [SECTION] Tearing down

void TitleScreen::cleanUp() {
  if (!built()) return;
  Engine* engine = Engine::current();
  if (engine) engine->removeFrameListener(updateListener_);
  updateListener_ = 0;
  for (TimerHandle h : soundTimers_) timer.cancel(h);
  soundTimers_.clear();
  // A leaderboard reply still on its way finds nobody. Every window goes, and any dialog on top.
  onBestPlayersReply = nullptr;
  clearScoreList();
  ScoreListData.reset();
  if (GUI) GUI->RemoveAllWidgets();
  if (Ad) Ad->hideBannerAd();
  removeNewsIcon();

  delGroup(GrpFlares);
  delGroup(GrpBricks);
  delGroup(GrpCorners);
  delGroup(GrpScreen);
  GrpFlares.reset();
  GrpBricks.reset();
  GrpCorners.reset();
  GrpScreen.reset();
  BGScroll1.reset();
  BGScroll2.reset();
  Flare.reset();

  if (engine) {
    engine->audio().stop(1);
    engine->audio().freeSound(Music);
  }
  Music = {};
}

}  // namespace kx
