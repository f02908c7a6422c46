/*
 * Picks between house pictures in the documents folder and the network's ads, for a banner and a
 * full-screen slot. The public operations other than customAdRemove() ask gateClosed() first; the
 * two show calls then ask useHouseAd() and turn to network_ when it says no. fetchFlag ties events
 * to showing: onEvent() clears it on "loaded" and showInterstitialAd() sets it again.
 * onInterstitialClose runs when a full-screen house ad is removed or the network reports "shown".
 */
#include "net/ads.h"

#include <utility>

#include "core/globals.h"
#include "net/picture_check.h"

namespace kx {

namespace {
constexpr double kSlideMs = 500;
}  // namespace

Ads::Ads(AdNetwork& network, std::string bannerUnitId, std::string interstitialUnitId, std::string targetStore)
    : network_(network),
      bannerUnitId_(std::move(bannerUnitId)),
      interstitialUnitId_(std::move(interstitialUnitId)),
      targetStore_(std::move(targetStore)) {}

Ads::~Ads() {
  // The pictures go without running the hook: nobody waits for it any more.
  onInterstitialClose = nullptr;
  customAdRemove();
}

bool Ads::gateClosed() const { return !asv || targetStore_ == "nook"; }

bool Ads::useHouseAd(const std::optional<std::string>& picture) {
  // While online, house pictures serve only if forced with "YES"; offline they are the first
  // choice either way.
  if (isOnline && Options.forceCustomAds != "YES") return false;
  Engine* engine = Engine::current();
  if (!picture || picture->empty() || !engine || !engine->device().documentExists(*picture)) return false;
  // Checked again as it is shown: a file damaged since its download counts as none.
  const std::string refused = checkPicture(engine->device().documentPath(*picture));
  if (!refused.empty()) print("Ads: house picture " + *picture + " not shown: " + refused);
  return refused.empty();
}

// [SECTION] Set-up and the network's events

bool Ads::initBannerAd() {
  if (gateClosed()) return false;
  // The listener holds a bare `this`, so the network must not report events once this object is
  // gone.
  network_.init("admob", bannerUnitId_, [this](const AdEvent& e) { onEvent(e); });
  return true;
}

bool Ads::initInterstitialAd() {
  if (gateClosed()) return false;
  network_.init("admob", interstitialUnitId_, [this](const AdEvent& e) { onEvent(e); });
  return true;
}

bool Ads::loadInterstitialAd() {
  if (gateClosed()) return false;
  // Asks only while none is ready. The result tells that the gate was open, not that an ad
  // arrived.
  if (fetchFlag == 1)
    network_.loadInterstitial(interstitialUnitId_);
  else
    print("Fetch Flag is 0 ... Ad must be ready to show");
  return true;
}

void Ads::onEvent(const AdEvent& e) {
  if (e.kind != AdEvent::Kind::interstitial) return;
  if (e.isError) {
    print("Ads: " + e.response);
  } else if (e.phase == "loaded") {
    fetchFlag = 0;
  } else if (e.phase == "shown") {
    // Called through a copy, so the hook may replace or clear onInterstitialClose while it runs.
    if (auto hook = onInterstitialClose) hook();
  }
}

// [SECTION] The banner

bool Ads::showBannerAd(const std::string& where) {
  if (gateClosed()) return false;
  const std::string position = where == "bottom" ? "bottom" : "top";
  Engine* engine = Engine::current();
  if (useHouseAd(Options.bannerImg) && engine) {
    // This also takes down a full-screen house ad and runs its close hook; the network branch
    // below removes the banner only.
    customAdRemove();
    ImagePtr banner = newImage(nullptr, engine->device().documentPath(*Options.bannerImg), 0, 0);
    banner->anchorX = banner->anchorY = 0;
    // Fits the width and keeps the proportions: 640 x 100 on a 320 x 480 screen gives s = 0.5 and
    // h = 50. At the bottom it slides from y = 480 to 430, at the top from -50 to 0.
    const double s = banner->width() > 0 ? deviceW / banner->width() : 1;
    banner->xScale = banner->yScale = s;
    banner->name = "SprBanner";
    banner->setTouchListener([this](const TouchEvent& e) { return customAdTouched(e, true); });
    const double h = banner->height() * s;
    const double y = position == "bottom" ? deviceH - h : 0;
    banner->y = position == "bottom" ? deviceH : -h;
    transition.to(banner, {.time = kSlideMs, .easing = easing::outSine, .y = y});
    SprBanner = banner;
  } else {
    // A house banner still shown would stay under the network's.
    removeHouseBanner();
    network_.showBanner(bannerUnitId_, 0, position == "bottom" ? 100000 : 0);
  }
  return true;
}

bool Ads::hideBannerAd() {
  if (gateClosed()) return false;
  customAdRemove();
  network_.hideBanner();
  return true;
}

// [SECTION] The full-screen ad

bool Ads::showInterstitialAd() {
  if (gateClosed()) return false;
  Engine* engine = Engine::current();
  if (useHouseAd(Options.interstitialImg) && engine) {
    customAdRemove();
    ImagePtr ad = newImage(nullptr, engine->device().documentPath(*Options.interstitialImg), centerX, centerY);
    // Each axis is scaled on its own, so the picture fills the screen even if its proportions
    // differ: 1000 x 500 on 320 x 480 gives 0.32 and 0.96.
    const double sx = ad->width() > 0 ? deviceW / ad->width() : 1;
    const double sy = ad->height() > 0 ? deviceH / ad->height() : 1;
    ad->xScale = ad->yScale = 0.1;
    ad->name = "SprInterstitial";
    ad->setTouchListener([this](const TouchEvent& e) { return customAdTouched(e, false); });
    transition.to(ad, {.time = kSlideMs, .easing = easing::outSine, .xScale = sx, .yScale = sy});
    SprInterstitial = ad;
    return true;
  }
  if (fetchFlag == 0) {
    // Set before the call, so that a "loaded" event arriving during it is not overwritten.
    fetchFlag = 1;
    network_.showInterstitial(interstitialUnitId_);
    return true;
  }
  // Nothing to show now: one is requested for a later call, and false says that no ad was started.
  loadInterstitialAd();
  print("Ads: no interstitial is ready");
  return false;
}

bool Ads::customAdTouched(const TouchEvent& e, bool banner) {
  if (e.phase != TouchPhase::began) return true;
  Engine* engine = Engine::current();
  const bool link = Options.adClickURL && !Options.adClickURL->empty();
  // The top right corner: on a 320 x 480 screen, x above 256 and y below 96.
  const bool closeZone = e.x > 0.8 * deviceW && e.y < 0.2 * deviceH;
  // The close zone always closes: without a click address the full-screen ad could never end, and
  // the title behind it would never come.
  if (!banner && closeZone) {
    customAdRemove();
  } else if (link && engine) {
    engine->device().openUrl(*Options.adClickURL);
  }
  return true;
}

void Ads::removeHouseBanner() {
  if (!SprBanner) return;
  // Stopped first, so the slide does not go on moving a removed picture.
  transition.cancel(SprBanner);
  SprBanner->setTouchListener(nullptr);
  SprBanner->removeSelf();
  SprBanner.reset();
}

void Ads::customAdRemove() {
  removeHouseBanner();
  if (SprInterstitial) {
    transition.cancel(SprInterstitial);
    SprInterstitial->setTouchListener(nullptr);
    SprInterstitial->removeSelf();
    SprInterstitial.reset();
    // Runs after the reset, so a hook that calls customAdRemove() again finds no picture and is
    // not run twice.
    if (auto hook = onInterstitialClose) hook();
  }
}

}  // namespace kx
