#include "core/loader.h"

#include <algorithm>
#include <utility>

#include "core/globals.h"
#include "core/atlas_sheets.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace kx {

namespace {

// The loading bar picture's pattern: one repetition is this wide on screen, and it runs along by this
// many repetitions while the bar grows from empty to full.
constexpr double kBarPatternWidth = 35;
constexpr double kBarPatternRun = 71.75;

// The pictures of the loading screen.
constexpr const char* kMetalPicture = "gfx/metalbar.png";
constexpr const char* kLogoUpperPicture = "gfx/logo_upper.png";
constexpr const char* kLogoLowerPicture = "gfx/logo_lower.png";
constexpr const char* kBarPicture = "gfx/loadingbar.png";

// The fills (and the stroke) of the loading screen's shapes with large rasters, and their sizes.
void fillStripes(Shape& s) {
  s.setFill(StripeFill{.periods = {16, 16, 16, 16}, .angle = 45, .color = {1, 1, 1, 1}});
}

void fillVignette(Shape& s) {
  s.setFill(RadialFill{
      .inner = {0, 0, 0, 0}, .outer = {0, 0, 0, 1}, .innerRadius = 0.25, .outerRadius = 0.85, .aspect = 1});
}

void fillBarFrame(Shape& s) {
  s.setStroke(0.5 * vw, {0.3f, 0.3f, 0.3f, 1});
  s.setFill(GradientFill{.from = {0, 0, 0, 1}, .to = {0.5f, 0.5f, 0.5f, 1}, .direction = "down"});
}

double barFrameWidth() {
  return 80 * vw;
}
double barFrameHeight() {
  return 3 * vh;
}

ShapePtr fullScreenRect(const GroupPtr& parent) {
  ShapePtr r = newRect(parent, left, top, deviceW, deviceH);
  r->anchorX = r->anchorY = 0;
  return r;
}

// A picture at the centre, scaled to the screen's width, hanging from (anchorY 0) or sitting on
// (anchorY 1) the centre line.
ImagePtr logoHalf(const GroupPtr& parent, const std::string& path, double anchorY) {
  ImagePtr img = newImage(parent, path, centerX, centerY);
  img->anchorY = anchorY;
  if (img->width() > 0) img->xScale = img->yScale = deviceW / img->width();
  return img;
}

}  // namespace

std::vector<std::string> LoaderScreen::pictures() {
  return {kMetalPicture, kLogoUpperPicture, kLogoLowerPicture, kBarPicture};
}

void LoaderScreen::startLargeRasters() {
  Engine* e = Engine::current();
  if (!e) return;
  Shape stripes(deviceW, deviceH, 0), vignette(deviceW, deviceH, 0),
      barFrame(barFrameWidth(), barFrameHeight(), 0);
  fillStripes(stripes);
  fillVignette(vignette);
  fillBarFrame(barFrame);
  for (const Shape* s : {&stripes, &vignette, &barFrame}) e->rasterAhead(*s);
}

void LoaderScreen::create(std::function<void()> loadComplete, TextLookup text) {
  Engine* e = Engine::current();
  if (!e) return;
  if (listener_ != 0 || GrpScreen) {
    diag("Loader: already running");
    return;
  }
  loadComplete_ = std::move(loadComplete);
  setSoundList(defaultSoundList());
  step_ = 0;
  steps_ = 2 + int(soundListSize());
  fraction_ = 0;

  GrpScreen = newGroup(nullptr);
  GrpScreen->name = "GrpScreen";

  // Brushed metal, one repetition 64 units wide and a tenth of the screen high.
  ShapePtr metal = fullScreenRect(GrpScreen);
  metal->setFill(TextureFill{.bitmap = e->loadBitmap(kMetalPicture), .scaleX = 64 / deviceW, .scaleY = 0.1});

  ShapePtr stripes = fullScreenRect(GrpScreen);
  fillStripes(*stripes);
  stripes->blendMode = BlendMode::add;
  stripes->alpha = 0.05;

  ShapePtr vignette = fullScreenRect(GrpScreen);
  fillVignette(*vignette);

  logos_ = {logoHalf(GrpScreen, kLogoUpperPicture, 1), logoHalf(GrpScreen, kLogoLowerPicture, 0)};
  logos_[1]->setFillColor({1, 0.8f, 0.5f, 1});

  GroupPtr web = createOutlinedText(GrpScreen, std::string(kMakersWebAddress), centerX, 9 * vh, 13.5 * vw);
  GroupPtr blog = createOutlinedText(GrpScreen, text ? text("BLOG") : std::string(), centerX, 13.3 * vh,
                                     6 * vw, false, Color{1, 0.7f, 0.2f, 1});
  blog->rotation = -3;
  GroupPtr copyright =
      createOutlinedText(GrpScreen, std::string(kCopyrightLine), centerX, 0.975 * deviceH, 3.5 * vh, true);

  barFrame_ = newRect(GrpScreen, centerX, 70 * vh, barFrameWidth(), barFrameHeight());
  barFrame_->name = "barFrame";
  fillBarFrame(*barFrame_);

  SprBar = newRect(GrpScreen, centerX - 40 * vw + 0.5 * vw, 70 * vh, 79 * vw, 2.8 * vh);
  SprBar->name = "SprBar";
  SprBar->anchorX = 0;
  SprBar->setFill(TextureFill{.bitmap = e->loadBitmap(kBarPicture)});
  // Empty until the first fraction above 0 is shown.
  SprBar->xScale = 0;

  // The texts are drawn now, while the large rasters (startLargeRasters) are being made, rather than
  // after them in the first frame (every copy of an outlined text shares one drawing).
  for (const GroupPtr& text : {web, blog, copyright})
    if (DisplayObjectPtr copy = text->childAt(0)) copy->width();

  listener_ = e->addFrameListener([this](double) { update(); });
}

void LoaderScreen::update() {
  if (listener_ == 0) return;
  if (loadNextSound()) {
    // this frame's item was a sound
  } else if (!Sheet1) {
    Sheet1 = &sheet1();
    Sheet1Tex = makeImageSheet(*Sheet1);
  } else if (!Sheet2) {
    Sheet2 = &sheet2();
    Sheet2Tex = makeImageSheet(*Sheet2);
  } else {
    if (Engine* e = Engine::current()) e->removeFrameListener(listener_);
    listener_ = 0;
    fadeIn(750, [this] { cleanUp(); });
  }
  const double f = steps_ > 0 ? double(step_) / steps_ : 1;
  if (f != fraction_) updateBar(f);
  ++step_;
}

void LoaderScreen::updateBar(double f) {
  f = std::min(f, 1.0);
  if (!(f > 0)) f = 0;
  fraction_ = f;
  if (!SprBar) return;
  SprBar->xScale = f;
  if (f == 0) return;  // nothing shows, and the pattern's scale would be infinite
  if (auto* fill = std::get_if<TextureFill>(&SprBar->fill())) {
    TextureFill t = *fill;
    t.scaleX = kBarPatternWidth / (SprBar->width() * f);
    SprBar->setFill(t);
    SprBar->setFillOffset(-f * kBarPatternRun, t.offsetY);
  }
}

void LoaderScreen::cleanUp() {
  if (listener_ != 0) {
    if (Engine* e = Engine::current()) e->removeFrameListener(listener_);
    listener_ = 0;
  }
  delGroup(GrpScreen);
  GrpScreen.reset();
  SprBar.reset();
  barFrame_.reset();
  // The title shows the same logos: held until it has taken them, they are not read again.
  const std::vector<ImagePtr> logos = std::exchange(logos_, {});
  // Taken out first: loadComplete may build screens that outlive this one, and it runs only once.
  if (auto done = std::exchange(loadComplete_, nullptr)) done();
}

}  // namespace kx
