// The ads module (lib_ads): house ads from the leaderboard server's pictures, and the ad network's
// ads behind the AdNetwork interface. Every operation that could show something first checks the
// gate — the ad-supported edition (asv) and a store that allows ads — and returns false without it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/ads.h"
#include "engine/engine.h"
#include "net/ad_network.h"

namespace kx {

class Ads : public AdsModule {
 public:
  // The unit identifiers are build configuration; `network` is kept by reference.
  Ads(AdNetwork& network, std::string bannerUnitId, std::string interstitialUnitId, std::string targetStore);
  ~Ads() override;

  bool initBannerAd() override;
  bool initInterstitialAd() override;
  bool loadInterstitialAd() override;
  bool showBannerAd(const std::string& position) override;
  bool hideBannerAd() override;
  bool showInterstitialAd() override;
  void customAdRemove() override;

  // 1: no network interstitial is loaded; 0: one is ready.
  int fetchFlag = 1;
  ImagePtr SprBanner, SprInterstitial;

 private:
  bool gateClosed() const;
  // Whether the house picture `name` (from Options) serves this slot.
  static bool useHouseAd(const std::optional<std::string>& picture);
  void onEvent(const AdEvent& e);
  bool customAdTouched(const TouchEvent& e, bool banner);
  void removeHouseBanner();

  AdNetwork& network_;
  std::string bannerUnitId_, interstitialUnitId_, targetStore_;
};

}  // namespace kx
