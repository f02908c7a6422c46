// The ad network as the ads module sees it: initialise with a unit identifier, show and hide a
// banner, request and show a full-screen ad, and events back. A real network's SDK plugs in here;
// the only network built here has no ads to give: every request reports "no ad" and nothing is
// ever loaded, so the house ads are what shows.
#pragma once

#include <functional>
#include <string>

namespace kx {

struct AdEvent {
  enum class Kind { banner, interstitial } kind = Kind::interstitial;
  bool isError = false;
  std::string phase;     // "loaded", "shown"
  std::string response;  // what went wrong, with isError
};
using AdListener = std::function<void(const AdEvent&)>;

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void init(const std::string& provider, const std::string& unitId, AdListener listener) = 0;
  virtual void showBanner(const std::string& unitId, double x, double y) = 0;
  virtual void hideBanner() = 0;
  virtual void loadInterstitial(const std::string& unitId) = 0;
  virtual void showInterstitial(const std::string& unitId) = 0;
};

// No network: requests answer with an error event ("no ad"); nothing is shown.
class NoAdNetwork : public AdNetwork {
 public:
  void init(const std::string&, const std::string&, AdListener listener) override { listener_ = std::move(listener); }
  void showBanner(const std::string&, double, double) override {}
  void hideBanner() override {}
  void loadInterstitial(const std::string&) override {
    if (listener_) listener_({AdEvent::Kind::interstitial, true, "", "no ad"});
  }
  void showInterstitial(const std::string&) override {}

 private:
  AdListener listener_;
};

}  // namespace kx
