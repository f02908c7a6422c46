// The ads as the screens reach them (the global handle `Ad`): a banner at the bottom of the title
// and of the pause, and a full-screen ad when a game returns to the title. The module itself lives
// in net/; in the ad-free edition (asv false) every operation that shows something returns false at
// once and the callers carry on as if no ad existed.
#pragma once

#include <functional>
#include <string>

namespace kx {

class AdsModule {
 public:
  virtual ~AdsModule() = default;

  virtual bool initBannerAd() = 0;
  virtual bool initInterstitialAd() = 0;
  virtual bool loadInterstitialAd() = 0;
  // "top" or "bottom" (anything else counts as "top").
  virtual bool showBannerAd(const std::string& position) = 0;
  virtual bool hideBannerAd() = 0;
  // False when no ad is shown: the caller then runs its continuation itself. Otherwise the module
  // runs onInterstitialClose when the ad has ended.
  virtual bool showInterstitialAd() = 0;
  // Removes the house ads on screen; a house interstitial's removal runs onInterstitialClose.
  virtual void customAdRemove() = 0;

  std::function<void()> onInterstitialClose;
};

}  // namespace kx
