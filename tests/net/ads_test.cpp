// The ads module in both editions: the gate, house ads from the documents folder (banner, the
// full-screen ad between a game and the title, their touch rule), and the network's interstitials.
#include "net/ads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ads.h"
#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

namespace fs = std::filesystem;

// A network that has an interstitial ready whenever one is asked for, and counts what it shows.
class ReadyNetwork : public AdNetwork {
 public:
  void init(const std::string&, const std::string&, AdListener l) override { listener = std::move(l); }
  void showBanner(const std::string&, double, double) override { ++banners; }
  void hideBanner() override {}
  void loadInterstitial(const std::string&) override {
    ++loads;
    if (listener) listener({AdEvent::Kind::interstitial, false, "loaded", ""});
  }
  void showInterstitial(const std::string&) override { ++shown; }
  AdListener listener;
  int banners = 0, loads = 0, shown = 0;
};

class AdsTest : public GameFixture {
 protected:
  // The ad-supported edition with both house pictures downloaded and a click address.
  void houseAds() {
    asv = true;
    for (const char* name : {"banner_house.png", "house_full.png"})
      fs::copy_file(engine_->resourcePath("gfx/logo_upper.png"), docs_ + "/" + name);
    Options.bannerImg = "banner_house.png";
    Options.interstitialImg = "house_full.png";
    Options.adClickURL = "https://example.invalid/offer";
  }
  void tapAt(double x, double y) {
    touch(TouchPhase::began, x, y);
    frames(1);
    touch(TouchPhase::ended, x, y);
    frames(1);
  }
  Ads& ads() { return *static_cast<Ads*>(Ad); }
};

TEST_F(AdsTest, TheAdFreeEditionShowsNothingAndTheTitleComesAtOnce) {
  ASSERT_FALSE(asv);
  houseAds();
  asv = false;
  EXPECT_FALSE(Ad->initBannerAd());
  EXPECT_FALSE(Ad->initInterstitialAd());
  EXPECT_FALSE(Ad->loadInterstitialAd());
  EXPECT_FALSE(Ad->showBannerAd("bottom"));
  EXPECT_FALSE(Ad->hideBannerAd());
  EXPECT_FALSE(Ad->showInterstitialAd());
  EXPECT_FALSE(ads().SprBanner);
  startGame();
  Game->gameOver();
  Game->cleanUp(false);
  EXPECT_FALSE(ads().SprInterstitial);
  EXPECT_FALSE(Game->GrpScreen);
  EXPECT_FALSE(Ad->onInterstitialClose) << "the title opened at once and the hook is spent";
}

TEST_F(AdsTest, OfflineTheHouseBannerSlidesUpFromTheBottom) {
  houseAds();
  isOnline = false;
  ASSERT_TRUE(Ad->showBannerAd("bottom"));
  ASSERT_TRUE(ads().SprBanner);
  const ImagePtr banner = ads().SprBanner;
  EXPECT_DOUBLE_EQ(banner->y, deviceH) << "it starts below the screen";
  EXPECT_DOUBLE_EQ(banner->width() * banner->xScale, deviceW);
  frames(20);
  EXPECT_NEAR(banner->y + banner->height() * banner->yScale, deviceH, 1e-6);
  // A touch on it opens the click address.
  tapAt(deviceW / 2, deviceH - 2);
  EXPECT_EQ(engine_->device().lastUrl(), "https://example.invalid/offer");
  // Showing it again leaves one banner; hiding removes it.
  ASSERT_TRUE(Ad->showBannerAd("bottom"));
  EXPECT_TRUE(banner->removed());
  ASSERT_TRUE(Ad->hideBannerAd());
  EXPECT_FALSE(ads().SprBanner);
}

TEST_F(AdsTest, TheHouseInterstitialHoldsTheTitleUntilItsCloseZoneIsTouched) {
  for (const bool withLink : {true, false}) {
    SCOPED_TRACE(withLink ? "with a click address" : "without one");
    boot();
    houseAds();
    if (!withLink) Options.adClickURL.reset();
    isOnline = false;
    startGame();
    Game->gameOver();
    Game->cleanUp(false);
    ASSERT_TRUE(ads().SprInterstitial);
    frames(20);
    EXPECT_DOUBLE_EQ(ads().SprInterstitial->width() * ads().SprInterstitial->xScale, deviceW);
    EXPECT_DOUBLE_EQ(ads().SprInterstitial->height() * ads().SprInterstitial->yScale, deviceH);
    // Outside the close zone: the click address opens and the ad stays.
    tapAt(deviceW / 2, deviceH / 2);
    EXPECT_TRUE(ads().SprInterstitial);
    EXPECT_EQ(engine_->device().lastUrl(), withLink ? "https://example.invalid/offer" : "");
    EXPECT_FALSE(Title->GrpScreen) << "the title waits for the ad";
    // The top-right corner closes it, and the title comes.
    tapAt(deviceW * 0.9, deviceH * 0.1);
    EXPECT_FALSE(ads().SprInterstitial);
    EXPECT_TRUE(Title->GrpScreen);
  }
}

TEST_F(AdsTest, TheTitleAndThePauseShowTheHouseBanner) {
  houseAds();
  isOnline = false;
  Title->cleanUp();
  Title->create();
  ASSERT_TRUE(ads().SprBanner) << "the title's banner";
  frames(30);
  EXPECT_NEAR(ads().SprBanner->y + ads().SprBanner->height() * ads().SprBanner->yScale, deviceH, 1e-6);
  startGame();
  EXPECT_FALSE(ads().SprBanner) << "the title took its banner with it";
  Game->togglePause();
  ASSERT_TRUE(ads().SprBanner) << "the pause's banner";
  Game->togglePause();
  EXPECT_FALSE(ads().SprBanner);
}

TEST_F(AdsTest, ForcedHouseAdsShowEvenOnline_AndADamagedOrMissingPictureFallsBackToTheNetwork) {
  ReadyNetwork network;
  houseAds();
  Ads ads(network, "b", "i", "debian");
  isOnline = true;
  ASSERT_TRUE(ads.showBannerAd("top"));
  EXPECT_FALSE(ads.SprBanner) << "online, the network's banner";
  EXPECT_EQ(network.banners, 1);
  Options.forceCustomAds = "YES";
  ASSERT_TRUE(ads.showBannerAd("top"));
  ASSERT_TRUE(ads.SprBanner);
  frames(20);
  EXPECT_NEAR(ads.SprBanner->y, 0, 1e-6);
  // A picture damaged since its download, or gone, counts as none.
  std::ofstream(docs_ + "/banner_house.png") << "<html>not a picture</html>";
  ASSERT_TRUE(ads.showBannerAd("top"));
  EXPECT_FALSE(ads.SprBanner);
  EXPECT_EQ(network.banners, 2);
  fs::remove(docs_ + "/banner_house.png");
  ASSERT_TRUE(ads.showBannerAd("top"));
  EXPECT_FALSE(ads.SprBanner);
  EXPECT_EQ(network.banners, 3);
}

TEST_F(AdsTest, NetworkInterstitialsComeAtMostEveryOtherReturn) {
  ReadyNetwork network;
  asv = true;
  Ads ads(network, "b", "i", "debian");
  ASSERT_TRUE(ads.initInterstitialAd());
  ASSERT_TRUE(ads.loadInterstitialAd());
  EXPECT_EQ(ads.fetchFlag, 0);
  EXPECT_TRUE(ads.showInterstitialAd());
  EXPECT_EQ(network.shown, 1);
  EXPECT_EQ(ads.fetchFlag, 1);
  // The next return finds none ready (one is asked for) and goes on at once.
  network.listener = nullptr;
  EXPECT_FALSE(ads.showInterstitialAd());
  EXPECT_EQ(network.shown, 1);
  EXPECT_EQ(network.loads, 2);
  // A store without ads closes the gate.
  Ads nook(network, "b", "i", "nook");
  EXPECT_FALSE(nook.showBannerAd("bottom"));
  EXPECT_FALSE(nook.showInterstitialAd());
}

}  // namespace
}  // namespace kx::testing
