// Build configuration: the engine's content settings and the makers' details. The leaderboard
// server's address can be overridden on the desktop with KORVALUX_SERVER (a full http:// address).
#pragma once

#include <string>

#include "engine/probe.h"

namespace kx::config {

inline constexpr double kContentWidth = 720;
inline constexpr double kContentHeight = 1280;
inline constexpr double kFramesPerSecond = 30;
inline constexpr int kAudioRate = 44100;

// The ad network's unit identifiers and the store the build targets (ads are off in "nook").
inline const std::string kBannerUnitId = "korvalux-banner";
inline const std::string kInterstitialUnitId = "korvalux-interstitial";
inline const std::string kTargetStore = "debian";

// The leaderboard server (its script path is part of the wire format).
inline const std::string kDefaultServer = "http://127.0.0.1:8080";
inline constexpr int kProbeTimeoutMs = 2000;

// The server address in force: KORVALUX_SERVER when it is an http(s) address, else the default.
std::string serverAddress();
using kx::splitHostPort;  // engine/probe.h

}  // namespace kx::config
