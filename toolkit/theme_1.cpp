// The theme "theme_1": warm orange frames on a cream face, cut from the generated sheets in
// themes/theme_1/ (widgets 512 × 512 in frames of 40, icons 512 × 512 in frames of 32).
#include <string_view>
#include <utility>

#include "toolkit/theme.h"

namespace kx {

namespace {

// Widget sheet, 12 frames a row: frame n sits at column (n - 1) % 12, row (n - 1) / 12.
constexpr std::pair<std::string_view, int> kWidgetFrames[] = {
    // Window: nine-part frame, close button up and down, resize grip.
    {"Frame_Win_TL", 1},
    {"Frame_Win_T", 2},
    {"Frame_Win_TR", 3},
    {"Frame_Win_L", 13},
    {"Frame_Win_BG", 14},
    {"Frame_Win_R", 15},
    {"Frame_Win_BL", 25},
    {"Frame_Win_B", 26},
    {"Frame_Win_BR", 27},
    {"Frame_Win_CloseButton", 67},
    {"Frame_Win_CloseButtonDown", 68},
    {"Frame_Win_ResizeButton", 69},
    // Buttons: caps and middle, up, down and toggled.
    {"Frame_Button_L", 10},
    {"Frame_Button_M", 11},
    {"Frame_Button_R", 12},
    {"Frame_ButtonDown_L", 22},
    {"Frame_ButtonDown_M", 23},
    {"Frame_ButtonDown_R", 24},
    {"Frame_ButtonToggled_L", 34},
    {"Frame_ButtonToggled_M", 35},
    {"Frame_ButtonToggled_R", 36},
    // Input field, slider, tooltip and the small shared parts.
    {"Frame_Input_L", 40},
    {"Frame_Input_M", 41},
    {"Frame_Input_R", 42},
    {"Frame_Input_Button", 66},
    {"Frame_TopShadow", 66},
    {"Frame_Transparent", 52},
    {"Frame_Slider_L", 46},
    {"Frame_Slider_M", 47},
    {"Frame_Slider_R", 48},
    {"Frame_Slider_Button", 45},
    {"Frame_PressHighlight", 81},
    {"Frame_Tooltip_L", 58},
    {"Frame_Tooltip_M", 59},
    {"Frame_Tooltip_R", 60},
    // List: nine-part frame, two edit-mode bottom rows, row background, back button.
    {"Frame_List_TL", 37},
    {"Frame_List_T", 38},
    {"Frame_List_TR", 39},
    {"Frame_List_L", 49},
    {"Frame_List_M", 50},
    {"Frame_List_R", 51},
    {"Frame_List_BL", 61},
    {"Frame_List_B", 62},
    {"Frame_List_BR", 63},
    {"Frame_List_BL2", 73},
    {"Frame_List_B2", 74},
    {"Frame_List_BR2", 75},
    {"Frame_List_BL3", 85},
    {"Frame_List_B3", 86},
    {"Frame_List_BR3", 87},
    {"Frame_List_ItemBG", 89},
    {"Frame_List_BackButton", 64},
    {"Frame_List_BackButtonDown", 65},
    // Kinds this toolkit does not build; the sheet has them, so they keep their numbers.
    {"Frame_Container_TL", 4},
    {"Frame_Container_T", 5},
    {"Frame_Container_TR", 6},
    {"Frame_Container_L", 16},
    {"Frame_Container_M", 17},
    {"Frame_Container_R", 18},
    {"Frame_Container_BL", 28},
    {"Frame_Container_B", 29},
    {"Frame_Container_BR", 30},
    {"Frame_Container_Collapsed_TL", 7},
    {"Frame_Container_Collapsed_T", 8},
    {"Frame_Container_Collapsed_TR", 9},
    {"Frame_SquareButton", 19},
    {"Frame_SquareButtonDown", 20},
    {"Frame_SquareButtonToggled", 21},
    {"Frame_DragButton", 53},
    {"Frame_DragButtonDown", 54},
    {"Frame_CheckBox", 31},
    {"Frame_CheckBoxChecked", 32},
    {"Frame_RadioButton", 43},
    {"Frame_RadioButtonChecked", 44},
    {"Frame_Switch_L", 55},
    {"Frame_Switch_R", 56},
    {"Frame_Switch_Button", 57},
    {"Frame_Progress_L", 70},
    {"Frame_Progress_M", 71},
    {"Frame_Progress_R", 72},
    {"Frame_ProgressBar_L", 82},
    {"Frame_ProgressBar_M", 83},
    {"Frame_ProgressBar_R", 84},
    {"Frame_Calendar_Item", 103},
    {"Frame_Calendar_L", 106},
    {"Frame_Calendar_M", 107},
    {"Frame_Calendar_R", 108},
    {"Frame_Calendar_ButtonYear", 79},
    {"Frame_Calendar_ButtonMonth", 80},
    {"Frame_Calendar_Marker", 105},
    {"Frame_InfoBubble_Arrow", 100},
    {"Frame_InfoBubble_L", 97},
    {"Frame_InfoBubble_M", 98},
    {"Frame_InfoBubble_R", 99},
};

// Icon sheet, 16 icons a row.
constexpr std::pair<std::string_view, int> kIconFrames[] = {
    {"Icon_List_Delete", 1},
    {"Icon_List_Move", 2},
    {"Icon_List_Close", 3},
};

}  // namespace

Theme theme_1(const ThemeMetrics& m) {
  Theme t;

  // [SECTION] Text and sizes
  t.KeyboardFont = m.Font2;
  t.KeyboardFontSize = 22;
  t.WindowCaptionFont = m.Font1;
  t.WindowFontSize = 6 * m.vw;
  t.WindowCaptionOffsetY = -0.5 * m.vh;
  t.WindowIconOffsetX = 0;
  t.WindowFrameAlpha = 1;
  t.WindowShadowAlpha = 0.32;
  t.WindowShadowOffset = 10;
  t.WindowShadowCornerSize = 8;
  t.WindowGradientMargin = 4;
  t.WindowIconSize = 32;
  t.CloseButtonScale = 1;
  t.CloseButtonXOffset = 0.5 * m.vw;
  t.CloseButtonYOffset = -0.8 * m.vh;
  t.WidgetFont = m.Font1;
  t.WidgetFontSize = 3.5 * m.vw;
  t.ConfirmSound = 6;
  t.WidgetDisabledAlpha = 1;
  t.ButtonIconSize = 24;
  t.MarginX = 6;
  t.InputMarginX = 12;
  t.ListIconSize = 28;
  t.WidgetTextYOffset = 0;
  t.TooltipTextYOffset = 0;
  t.SliderTicksCenterOffset = 10;
  t.TextFieldCursor = "_";

  // [SECTION] Colours (SwitchRange has none in this theme)
  t.colors = {
      {"SwitchOnColor", {1, 1, 1, 1}},
      {"WindowCaptionColor1", {1, 1, 1, 1}},
      {"WindowCaptionColor2", {0, 0, 0, 1}},
      {"WidgetTextColor", {0.3f, 0.15f, 0, 1}},
      {"ButtonTextColor", {0.3f, 0.15f, 0, 1}},
      {"EmbossColorHigh", {1, 0.9f, 0.8f, 1}},
      {"EmbossColorLow", {0, 0, 0, 1}},
      {"BubbleTextColor", {0.96f, 1, 0.96f, 1}},
      {"SliderTickStrokeColor", {0, 0, 0, 1}},
      {"SliderTickFillColor", {0.78f, 0.88f, 0.88f, 1}},
      {"ListItemTextColor", {0.1f, 0.1f, 0.1f, 1}},
      {"ListItemSelectedColor", {1, 0.5f, 0, 0.5f}},
      {"InputTextColor", {1, 0.75f, 0.2f, 1}},
      {"CalendarTextColor", {0.2f, 0.2f, 0.2f, 1}},
  };

  // [SECTION] Sounds and sheets
  t.SoundFiles = {};
  t.maskImage = "gfx_mask.png";
  t.maskImageSize = 256;
  t.iconGraphics = "gfx_icons.png";
  t.iconSheetSize = 512;
  t.iconFrameSize = 32;
  t.widgetGraphics = "gfx_widgets.png";
  t.widgetSheetSize = 512;
  t.widgetFrameSize = 40;
  for (const auto& [field, n] : kIconFrames) t.frames.emplace(field, n);
  for (const auto& [field, n] : kWidgetFrames) t.frames.emplace(field, n);
  return t;
}

}  // namespace kx
