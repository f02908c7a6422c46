// A theme: the widget and icon sheets cut into numbered frames, fonts, sizes, offsets, colours and
// sounds. The toolkit ships one, "theme_1" (theme_1.cpp), in the folder "themes/theme_1/".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/display.h"
#include "toolkit/value.h"

namespace kx {

// A sheet cut into square frames numbered row by row from 1 at the top left.
struct ThemeSheet {
  BitmapPtr bitmap;
  int sheetSize = 0, frameSize = 0;
  int framesPerRow() const { return frameSize > 0 ? sheetSize / frameSize : 0; }
  int frameCount() const { return framesPerRow() * framesPerRow(); }
  // The rectangle of frame n (1-based); empty for a number outside the sheet.
  Bounds frame(int n) const;
};

// What the toolkit reads of the app when a theme is made: the screen units and the two fonts.
struct ThemeMetrics {
  double vw = 7.2, vh = 12.8;
  std::string Font1, Font2;
};

struct Theme {
  // [SECTION] Text and sizes
  std::string KeyboardFont;
  double KeyboardFontSize = 22;
  std::string WindowCaptionFont;
  double WindowFontSize = 0;
  double WindowCaptionOffsetY = 0;
  double WindowIconOffsetX = 0;
  double WindowFrameAlpha = 1;
  double WindowShadowAlpha = 0.32;
  double WindowShadowOffset = 10;
  double WindowShadowCornerSize = 8;
  double WindowGradientMargin = 4;
  double WindowIconSize = 32;
  double CloseButtonScale = 1;
  double CloseButtonXOffset = 0;
  double CloseButtonYOffset = 0;
  std::string WidgetFont;
  double WidgetFontSize = 0;
  int ConfirmSound = 0;
  double WidgetDisabledAlpha = 1;
  double ButtonIconSize = 24;
  double MarginX = 6;
  double InputMarginX = 12;
  double ListIconSize = 28;
  double WidgetTextYOffset = 0;
  double TooltipTextYOffset = 0;
  double SliderTicksCenterOffset = 10;
  std::string TextFieldCursor = "_";

  // [SECTION] Colours (cleared by UnloadTheme)
  std::map<std::string, Color> colors;  // SwitchOnColor, WindowCaptionColor1, WidgetTextColor, …
  Color colorOf(const std::string& field, Color fallback = {1, 1, 1, 1}) const;

  // [SECTION] Sounds and sheets
  std::vector<std::string> SoundFiles;
  std::string maskImage;
  int maskImageSize = 0;
  std::string iconGraphics;
  int iconSheetSize = 0, iconFrameSize = 0;
  std::string widgetGraphics;
  int widgetSheetSize = 0, widgetFrameSize = 0;
  // Frame numbers by field name: "Frame_Win_TL" → 1, "Icon_List_Delete" → 1, …
  std::map<std::string, int, std::less<>> frames;
  int frameOf(std::string_view field) const;

  // [SECTION] Filled by LoadTheme
  std::vector<SoundHandle> Sounds;
  ThemeSheet Set, SetIcons;
  std::string folderPath;
  Value color = Value(Value::List{1.0, 1.0, 1.0, 1.0});
};

// The record of "theme_1", its sizes computed from the app's screen units and fonts.
Theme theme_1(const ThemeMetrics& m);
// The theme of that name, or nothing for a name no theme module has.
std::optional<Theme> themeModule(const std::string& name, const ThemeMetrics& m);
// The sheets LoadTheme reads for that theme, file names in its folder, in the order it reads them.
std::vector<std::string> themeSheetFiles(const std::string& name);

}  // namespace kx
