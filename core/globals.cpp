/*
 * Defines the app's shared variables with their first values and restores them on request. The
 * values are written twice, at the definitions and in resetGlobals(), so a new variable or a
 * changed default has to be entered in both places. The atlas accessors hide whether the sheets
 * have been loaded by falling back to one shared empty sheet.
 */
#include "core/globals.h"

#include "core/app_dialogs.h"
#include "core/network.h"
#include "core/screen_changes.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace kx {

namespace {
#ifdef KX_AD_EDITION
constexpr bool kAdEdition = true;
#else
constexpr bool kAdEdition = false;
#endif
}  // namespace

bool asv = kAdEdition;
std::string platform;
std::string Font1;
std::string Font2;
std::string lang;

double deviceW = 720, deviceH = 1280;
double left = 0, top = 0, right = 720, bottom = 1280;
// A hundredth of the width and of the height: 720 / 100 and 1280 / 100.
double vw = 7.2, vh = 12.8;
double centerX = 360, centerY = 640;
bool isHD = true;
double winAlpha = 0.85;
double GUIScale = 2;
int cols = 10, rows = 20;
// Ten columns of 51 make the well 510 wide, and twenty rows make it 1020 high.
double squareW = 51;

bool muted = false;
bool isOnline = false;
std::optional<long long> gotNews;
std::string newsText, newsButtonURL, newsButtonText;
OptionsRecord Options;
std::vector<Color> brickColors;
std::vector<std::string> brickData;

double moveDownInterval = 1250;
int linesToGet = 12;
int linesToRemove = 3;
double lineBonusTime = 7000;
bool useAdvancedBricks = false;
bool showGhost = true;
bool showGrid = true;

const AtlasDescriptor* Sheet1 = nullptr;
const AtlasDescriptor* Sheet2 = nullptr;
std::shared_ptr<ImageSheet> Sheet1Tex;
std::shared_ptr<ImageSheet> Sheet2Tex;

namespace {
const ImageSheet kNoSheet{};
}  // namespace

// Returns a reference without sharing ownership, so it must not be kept across a reset or a
// replacement of the sheet pointer.
const ImageSheet& atlas1() { return Sheet1Tex ? *Sheet1Tex : kNoSheet; }
const ImageSheet& atlas2() { return Sheet2Tex ? *Sheet2Tex : kNoSheet; }

const TextTable* Texts = nullptr;
TitleScreen* Title = nullptr;
GameScreen* Game = nullptr;
TouchInfoOverlay* TouchInfo = nullptr;
AdsModule* Ad = nullptr;
Toolkit* GUI = nullptr;

// Clears the hooks kept in other modules as well as the variables defined here.
void resetGlobals() {
  clearScreens();
  clearNetworkHooks();
  clearAppDialogs();
  asv = kAdEdition;
  platform.clear();
  Font1.clear();
  Font2.clear();
  lang.clear();
  deviceW = 720;
  deviceH = 1280;
  left = top = 0;
  right = 720;
  bottom = 1280;
  vw = 7.2;
  vh = 12.8;
  centerX = 360;
  centerY = 640;
  isHD = true;
  winAlpha = 0.85;
  GUIScale = 2;
  cols = 10;
  rows = 20;
  squareW = 51;
  muted = false;
  isOnline = false;
  gotNews.reset();
  newsText.clear();
  newsButtonURL.clear();
  newsButtonText.clear();
  // A fresh record brings back the defaults written in the struct, such as brickStyle 2, so those
  // are not repeated here.
  Options = OptionsRecord{};
  brickColors.clear();
  brickData.clear();
  moveDownInterval = 1250;
  linesToGet = 12;
  linesToRemove = 3;
  lineBonusTime = 7000;
  useAdvancedBricks = false;
  showGhost = true;
  showGrid = true;
  Sheet1 = Sheet2 = nullptr;
  // Drops this share of the sheet; the sheet itself goes when its last holder does.
  Sheet1Tex.reset();
  Sheet2Tex.reset();
  Texts = nullptr;
  // The handles are plain pointers: clearing them destroys nothing, so whoever owns the objects
  // must still release them.
  Title = nullptr;
  Game = nullptr;
  TouchInfo = nullptr;
  Ad = nullptr;
  GUI = nullptr;
}

void print(const std::string& line) { diag(line); }

}  // namespace kx
