// The app-wide values every module reads: configuration, screen metrics, the settings record, the
// difficulty values and the module handles. They are set during start-up (app/app.cpp) in the
// order the start-up gives them, and resetGlobals() puts every one back to its first value so that
// tests can build the app again from nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/types.h"

namespace kx {

class Engine;
struct AtlasDescriptor;
struct ImageSheet;
struct TextTable;
class TitleScreen;
class GameScreen;
class TouchInfoOverlay;
class AdsModule;
class Toolkit;

// [SECTION] The settings record, stored as "settings.dat"

struct OptionsRecord {
  double lastNewsID = 0;
  int brickStyle = 2;
  bool minFX = false;
  bool rotateCW = true;
  bool showControls = true;
  bool controlsLeft = false;
  double fxVolume = 1;
  double musicVolume = 0.7;
  int difficulty = 1;
  bool hideInstructions = false;
  bool showBar = false;
  std::string forceCustomAds = "NO";
  std::optional<std::string> adClickURL;
  std::optional<std::string> bannerImg;
  std::optional<std::string> interstitialImg;
};

// [SECTION] Configuration

inline const std::string VERSION = "v1.0.0";
// The ad-supported edition: the build option KX_AD_EDITION (off: the ad-free edition). A variable,
// so that the tests of either edition run in one build.
extern bool asv;
extern std::string platform;  // "Win" on the desktop build
extern std::string Font1;     // every in-game and screen text
extern std::string Font2;     // the toolkit theme's keyboard font
extern std::string lang;      // "de", "en", ...

// [SECTION] Screen metrics, in content units

extern double deviceW, deviceH;
extern double left, top, right, bottom;
extern double vw, vh;
extern double centerX, centerY;
extern bool isHD;
extern double winAlpha;
extern double GUIScale;
extern int cols, rows;
extern double squareW;

// [SECTION] State shared by the modules

extern bool muted;
extern bool isOnline;
// The news item of this run, when the server sent one newer than Options.lastNewsID.
extern std::optional<long long> gotNews;
extern std::string newsText, newsButtonURL, newsButtonText;
extern OptionsRecord Options;
extern std::vector<Color> brickColors;
extern std::vector<std::string> brickData;

// Difficulty values, set by setDifficulty.
extern double moveDownInterval;
extern int linesToGet;
extern int linesToRemove;
extern double lineBonusTime;
extern bool useAdvancedBricks;
extern bool showGhost;
extern bool showGrid;

// [SECTION] The texture atlases, set by the loader

extern const AtlasDescriptor* Sheet1;
extern const AtlasDescriptor* Sheet2;
extern std::shared_ptr<ImageSheet> Sheet1Tex;
extern std::shared_ptr<ImageSheet> Sheet2Tex;
// The atlases as sheets to draw from; before the loader has cut them, an empty sheet whose frames
// draw nothing.
const ImageSheet& atlas1();
const ImageSheet& atlas2();

// [SECTION] Module handles (absent until start-up makes them)

extern const TextTable* Texts;
extern TitleScreen* Title;
extern GameScreen* Game;
extern TouchInfoOverlay* TouchInfo;
extern AdsModule* Ad;
extern Toolkit* GUI;

// Sets every value above to what it is before start-up.
void resetGlobals();

// Prints a diagnostic line; silent on every platform but "Win" (see start-up).
void print(const std::string& line);

}  // namespace kx
