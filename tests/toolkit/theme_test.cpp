/*
 * Checks a theme from its raw record to its use by widgets. The Theme1Record and ThemeSheetFrames
 * tests need no engine: they build the record from plain metrics and work out frame rectangles by
 * arithmetic. The ThemeTest cases start from the fixture, which has already loaded theme_1, tinted
 * it with three numbers and cleared the console lines, so a test that loads theme_1 again unloads
 * it first unless the refusal is the point. A frame name becomes a number through frameOf, the
 * number a rectangle through ThemeSheet, and the rectangle a picture in a sprite. Results show in
 * Themes, in exact console lines and in the props and update counts of boxes.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/theme.h"

namespace kx::testing {
namespace {

using ThemeTest = ToolkitFixture;

// Takes a corner and a size, while Bounds keeps two corners, so a wrong far corner shows up as a
// wrong width or height.
void expectBounds(const Bounds& b, double x, double y, double w, double h) {
  EXPECT_DOUBLE_EQ(b.xMin, x);
  EXPECT_DOUBLE_EQ(b.yMin, y);
  EXPECT_DOUBLE_EQ(b.width(), w);
  EXPECT_DOUBLE_EQ(b.height(), h);
}

// Pixels of the rectangle with any coverage at all.
int visiblePixels(const Bitmap& bitmap, const Bounds& r) {
  int n = 0;
  // The far edges are excluded, so pixels of the neighbouring frame are not counted, and an empty
  // rectangle gives 0. The shift leaves the top eight bits of the pixel, which are zero where
  // nothing was drawn.
  for (int y = int(r.yMin); y < int(r.yMax); ++y)
    for (int x = int(r.xMin); x < int(r.xMax); ++x)
      if (bitmap.pixel(x, y) >> 24) ++n;
  return n;
}

// [SECTION] The theme_1 record

TEST(Theme1Record, SizesFollowTheScreenUnitsAndFonts) {
  // The two numbers and the two fonts differ from each other, so a field that takes the wrong one
  // of a pair gives a wrong result below.
  const Theme t = theme_1(ThemeMetrics{5, 9, "FontA", "FontB"});
  const std::pair<const char*, std::pair<double, double>> sizes[] = {
      {"KeyboardFontSize", {t.KeyboardFontSize, 22}},
      {"WindowFontSize", {t.WindowFontSize, 30}},
      {"WindowCaptionOffsetY", {t.WindowCaptionOffsetY, -4.5}},
      {"WindowIconOffsetX", {t.WindowIconOffsetX, 0}},
      {"WindowFrameAlpha", {t.WindowFrameAlpha, 1}},
      {"WindowShadowAlpha", {t.WindowShadowAlpha, 0.32}},
      {"WindowShadowOffset", {t.WindowShadowOffset, 10}},
      {"WindowShadowCornerSize", {t.WindowShadowCornerSize, 8}},
      {"WindowGradientMargin", {t.WindowGradientMargin, 4}},
      {"WindowIconSize", {t.WindowIconSize, 32}},
      {"CloseButtonScale", {t.CloseButtonScale, 1}},
      {"CloseButtonXOffset", {t.CloseButtonXOffset, 2.5}},
      {"CloseButtonYOffset", {t.CloseButtonYOffset, -7.2}},
      {"WidgetFontSize", {t.WidgetFontSize, 17.5}},
      {"ConfirmSound", {t.ConfirmSound, 6}},
      {"WidgetDisabledAlpha", {t.WidgetDisabledAlpha, 1}},
      {"ButtonIconSize", {t.ButtonIconSize, 24}},
      {"MarginX", {t.MarginX, 6}},
      {"InputMarginX", {t.InputMarginX, 12}},
      {"ListIconSize", {t.ListIconSize, 28}},
      {"WidgetTextYOffset", {t.WidgetTextYOffset, 0}},
      {"TooltipTextYOffset", {t.TooltipTextYOffset, 0}},
      {"SliderTicksCenterOffset", {t.SliderTicksCenterOffset, 10}},
      {"maskImageSize", {t.maskImageSize, 256}},
      {"iconSheetSize", {t.iconSheetSize, 512}},
      {"iconFrameSize", {t.iconFrameSize, 32}},
      {"widgetSheetSize", {t.widgetSheetSize, 512}},
      {"widgetFrameSize", {t.widgetFrameSize, 40}},
  };
  // The tolerance is for decimals such as -7.2 and 0.32, which have no exact binary form and may
  // be off in the last digits after a multiplication.
  for (const auto& [field, v] : sizes) EXPECT_NEAR(v.first, v.second, 1e-9) << field;

  EXPECT_EQ(t.KeyboardFont, "FontB");
  EXPECT_EQ(t.WindowCaptionFont, "FontA");
  EXPECT_EQ(t.WidgetFont, "FontA");
  EXPECT_EQ(t.TextFieldCursor, "_");
  EXPECT_TRUE(t.SoundFiles.empty());
  EXPECT_EQ(t.maskImage, "gfx_mask.png");
  EXPECT_EQ(t.iconGraphics, "gfx_icons.png");
  EXPECT_EQ(t.widgetGraphics, "gfx_widgets.png");
}

TEST(Theme1Record, ColoursByFieldName) {
  const Theme t = theme_1(ThemeMetrics{});
  const std::pair<const char*, Color> colours[] = {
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
  // Equal sizes here, together with the lookup of each listed name below, mean that the theme has
  // exactly these colours and no further ones.
  EXPECT_EQ(t.colors.size(), std::size(colours));
  for (const auto& [field, c] : colours) {
    // This has to come before colorOf, which answers a missing name with a fallback colour instead
    // of failing.
    ASSERT_TRUE(t.colors.count(field)) << field;
    const Color got = t.colorOf(field);
    EXPECT_FLOAT_EQ(got.r, c.r) << field;
    EXPECT_FLOAT_EQ(got.g, c.g) << field;
    EXPECT_FLOAT_EQ(got.b, c.b) << field;
    EXPECT_FLOAT_EQ(got.a, c.a) << field;
  }
  // SwitchRange has no colour in this theme: callers get their fallback.
  EXPECT_FALSE(t.colors.count("SwitchRange"));
  EXPECT_FLOAT_EQ(t.colorOf("SwitchRange", {0.5f, 0.5f, 0.5f, 1}).r, 0.5f);
}

TEST(Theme1Record, FrameNumbers) {
  const Theme t = theme_1(ThemeMetrics{});
  const std::pair<const char*, int> frames[] = {
      {"Frame_Win_TL", 1},
      {"Frame_Win_BG", 14},
      {"Frame_Win_BR", 27},
      {"Frame_Win_CloseButton", 67},
      {"Frame_Win_ResizeButton", 69},
      {"Frame_Button_L", 10},
      {"Frame_ButtonDown_M", 23},
      {"Frame_ButtonToggled_R", 36},
      {"Frame_Input_Button", 66},
      {"Frame_TopShadow", 66},
      {"Frame_Transparent", 52},
      {"Frame_Slider_Button", 45},
      {"Frame_PressHighlight", 81},
      {"Frame_Tooltip_M", 59},
      {"Frame_List_BR3", 87},
      {"Frame_List_ItemBG", 89},
      {"Frame_List_BackButtonDown", 65},
      {"Frame_Container_BR", 30},
      {"Frame_Container_Collapsed_T", 8},
      {"Frame_Switch_Button", 57},
      {"Frame_ProgressBar_R", 84},
      {"Frame_Calendar_Marker", 105},
      {"Frame_InfoBubble_Arrow", 100},
      {"Icon_List_Delete", 1},
      {"Icon_List_Move", 2},
      {"Icon_List_Close", 3},
  };
  // Two names may share a picture: Frame_Input_Button and Frame_TopShadow are both 66.
  for (const auto& [field, n] : frames) EXPECT_EQ(t.frameOf(field), n) << field;
  // Zero can stand for an unknown name because sheets number their frames from 1, so it never
  // collides with a real frame.
  EXPECT_EQ(t.frameOf("Frame_Nothing"), 0);
  // 53 frames of the kinds built, 41 of the others and 3 icons: no name given twice.
  EXPECT_EQ(t.frames.size(), 97u);
}

TEST(Theme1Record, ThemeModulesByName) {
  const ThemeMetrics m{2, 3, "A", "B"};
  const std::optional<Theme> t = themeModule("theme_1", m);
  ASSERT_TRUE(t);
  // The window font is six times the first metric: 6 × 2 = 12 here, as 6 × 5 = 30 in the sizes
  // test.
  EXPECT_DOUBLE_EQ(t->WindowFontSize, 12);
  EXPECT_FALSE(themeModule("theme_2", m));
  EXPECT_FALSE(themeModule("", m));
}

TEST(ThemeSheetFrames, RowByRowFromOne) {
  // The sheet has no bitmap, since the layout follows from the two sizes alone. 512 / 40 is 12.8,
  // so 12 whole frames fit in a row and 12 × 12 = 144 on the sheet, with a strip of 32 pixels left
  // over at the right and bottom.
  const ThemeSheet sheet{nullptr, 512, 40};
  EXPECT_EQ(sheet.framesPerRow(), 12);
  EXPECT_EQ(sheet.frameCount(), 144);
  // Frame n lies in column (n - 1) % 12 and row (n - 1) / 12. For 67 that is 66 = 5 × 12 + 6, so
  // column 6 and row 5, which gives x = 240 and y = 200.
  const struct {
    int n;
    double x, y;
  } cases[] = {{1, 0, 0}, {12, 440, 0}, {13, 0, 40}, {14, 40, 40}, {67, 240, 200}, {144, 440, 440}};
  for (const auto& c : cases) {
    // A failure inside expectBounds points at the helper's own lines, so the trace is what tells
    // which frame number was wrong.
    SCOPED_TRACE(c.n);
    expectBounds(sheet.frame(c.n), c.x, c.y, 40, 40);
  }
  // One below the first frame, a negative number and one past the last all give an empty
  // rectangle, so callers can test for that instead of checking the range themselves.
  for (int n : {0, -1, 145}) EXPECT_TRUE(sheet.frame(n).empty()) << n;
  EXPECT_TRUE(ThemeSheet{}.frame(1).empty());
}

// [SECTION] Loading

TEST_F(ThemeTest, LoadedThemeHasBothSheets) {
  const Theme* t = gui_->theme("theme_1");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Set.frameCount(), 144);
  // The icon sheet has 32 pixel frames: 512 / 32 = 16 in a row and 16 × 16 = 256 in all.
  EXPECT_EQ(t->SetIcons.frameCount(), 256);
  expectBounds(t->Set.frame(14), 40, 40, 40, 40);
  // Icon 17 is the first of the second row, because a row holds 16 icons. Frame 14 above is the
  // second of its second row, because a row there holds 12.
  expectBounds(t->SetIcons.frame(17), 0, 32, 32, 32);
  ASSERT_TRUE(t->Set.bitmap);
  ASSERT_TRUE(t->SetIcons.bitmap);
  EXPECT_EQ(t->Set.bitmap->width(), 512);
  EXPECT_EQ(t->SetIcons.bitmap->height(), 512);
  EXPECT_EQ(t->folderPath, "themes/theme_1/");
  EXPECT_TRUE(t->Sounds.empty());
}

TEST_F(ThemeTest, LoadingLeavesTheDefaultThemeAndStartsWhite) {
  // The fixture has loaded this theme already and a second load would be refused, so the record
  // must go before loading can be observed.
  gui_->UnloadTheme("theme_1");
  gui_->defaultTheme = "mine";
  gui_->LoadTheme("theme_1", "themes/theme_1/");
  EXPECT_TRUE(printed("--> Widgets.LoadTheme(): Loaded theme 'theme_1'."));
  // A fresh record holds four numbers. Value comparison sees the length of the list, so this
  // differs from the three-number white the fixture sets.
  EXPECT_EQ(gui_->theme("theme_1")->color, Value(Value::List{1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(gui_->defaultTheme, "mine");
}

// Every frame the theme names is drawn on the generated sheet, except the one meant to be empty.
TEST_F(ThemeTest, GeneratedSheetsDrawEveryNamedFrame) {
  const Theme* t = gui_->theme("theme_1");
  ASSERT_TRUE(t && t->Set.bitmap && t->SetIcons.bitmap);
  for (const auto& [field, n] : t->frames) {
    // The prefix picks the sheet, because the two number their frames independently: 1 is
    // Frame_Win_TL on one and Icon_List_Delete on the other.
    const bool icon = field.starts_with("Icon_");
    const ThemeSheet& sheet = icon ? t->SetIcons : t->Set;
    const int drawn = visiblePixels(*sheet.bitmap, sheet.frame(n));
    if (field == "Frame_Transparent")
      EXPECT_EQ(drawn, 0) << field;
    else
      EXPECT_GT(drawn, 0) << field << " (frame " << n << ")";
  }
}

TEST_F(ThemeTest, LoadingTwiceKeepsTheFirstRecord) {
  const Theme* first = gui_->theme("theme_1");
  ASSERT_NE(first, nullptr);
  // Holding the bitmap keeps it alive, so a reloaded sheet could not turn up at the same address
  // and pass for the old one below.
  const BitmapPtr sheet = first->Set.bitmap;
  // The fixture tinted it with three numbers; a fresh record would say four.
  const Value tint = first->color;
  ASSERT_EQ(tint, Value(Value::List{1.0, 1.0, 1.0}));

  // The folder differs from the first one so that a replaced record would also give itself away
  // through folderPath.
  gui_->LoadTheme("theme_1", "elsewhere/");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: LoadTheme(): Theme 'theme_1' already loaded!"));
  EXPECT_FALSE(printed("--> Widgets.LoadTheme(): Loaded theme 'theme_1'."));
  EXPECT_EQ(gui_->Themes.size(), 1u);
  const Theme* again = gui_->theme("theme_1");
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Set.bitmap, sheet);
  EXPECT_EQ(again->color, tint);
  EXPECT_EQ(again->folderPath, "themes/theme_1/");
}

TEST_F(ThemeTest, UnknownThemeNameChangesNothing) {
  // The folder is the one that works for theme_1, so the name alone is the reason for the refusal.
  gui_->LoadTheme("theme_9", "themes/theme_1/");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: LoadTheme(): No theme named 'theme_9' found!"));
  EXPECT_EQ(gui_->theme("theme_9"), nullptr);
  EXPECT_EQ(gui_->Themes.size(), 1u);
}

TEST_F(ThemeTest, MissingPicturesLeaveSheetsEmptyAndSayWhich) {
  gui_->UnloadTheme("theme_1");
  const std::string folder = "/nonexistent-korvalux-theme/";
  // The diagnostics switch outlives this test, so its state is saved here and put back once the
  // output is captured.
  const bool diagnostics = diagnosticsEnabled();
  setDiagnosticsEnabled(true);
  ::testing::internal::CaptureStderr();
  gui_->LoadTheme("theme_1", folder);
  const std::string err = ::testing::internal::GetCapturedStderr();
  setDiagnosticsEnabled(diagnostics);

  int widgetLines = 0, iconLines = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    // The comparison adds 0 or 1, so a line counts once even if it names the path twice.
    widgetLines += line.find(folder + "gfx_widgets.png") != std::string::npos;
    iconLines += line.find(folder + "gfx_icons.png") != std::string::npos;
  }
  EXPECT_EQ(widgetLines, 1) << err;
  EXPECT_EQ(iconLines, 1) << err;

  const Theme* t = gui_->theme("theme_1");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->Set.bitmap);
  EXPECT_FALSE(t->SetIcons.bitmap);
  // The frame count comes from the sheet's sizes and not from the bitmap, so it stays at 144 with
  // no picture loaded.
  EXPECT_EQ(t->Set.frameCount(), 144);
  // Its sprites keep their size and draw nothing.
  SpritePtr s = gui_->newSprite(t->Set, 14);
  EXPECT_DOUBLE_EQ(s->width(), 40);
  EXPECT_FALSE(s->bitmap());
  s->x = s->y = 100;
  // Nothing is compared after the capture: it only has to return while the sprite without a bitmap
  // is still held.
  engine_->capture();
}

// [SECTION] Sprites

TEST_F(ThemeTest, SpriteShowsOneFrameAtTheFrameSize) {
  const Theme* t = gui_->theme("theme_1");
  // Without a number the sprite starts on frame 1, the top left one.
  SpritePtr s = gui_->newSprite(t->Set);
  EXPECT_EQ(s->getFrame(), 1);
  expectBounds(s->frame(), 0, 0, 40, 40);
  EXPECT_DOUBLE_EQ(s->width(), 40);
  EXPECT_DOUBLE_EQ(s->height(), 40);
  EXPECT_EQ(s->bitmap(), t->Set.bitmap);

  SpritePtr icon = gui_->newSprite(t->SetIcons, t->frameOf("Icon_List_Move"));
  EXPECT_EQ(icon->getFrame(), 2);
  expectBounds(icon->frame(), 32, 0, 32, 32);
}

TEST_F(ThemeTest, SpriteSwitchesFramesAndKeepsItsDrawnSize) {
  const Theme* t = gui_->theme("theme_1");
  SpritePtr s = gui_->newSprite(t->Set, t->frameOf("Frame_Button_L"));
  // Stretches the sprite to three times its 40 pixel frame, so a frame change that reset the size
  // would show.
  s->setWidth(120);
  s->setFrameNumber(t->frameOf("Frame_ButtonDown_L"));
  EXPECT_EQ(s->getFrame(), 22);
  // 22 - 1 = 21 = 1 × 12 + 9, so the frame is in column 9 of the second row, at (360, 40).
  expectBounds(s->frame(), 360, 40, 40, 40);
  EXPECT_DOUBLE_EQ(s->width(), 120);
  // A number outside the sheet changes nothing.
  for (int n : {0, 145}) {
    s->setFrameNumber(n);
    EXPECT_EQ(s->getFrame(), 22);
    expectBounds(s->frame(), 360, 40, 40, 40);
  }
}

TEST_F(ThemeTest, SpriteOfAFrameOutsideTheSheetShowsNothing) {
  // The sheet ends at 144. Unlike a valid frame whose picture failed to load, which keeps its
  // width of 40, a number outside the sheet leaves the sprite with no size.
  SpritePtr s = gui_->newSprite(gui_->theme("theme_1")->Set, 200);
  EXPECT_FALSE(s->bitmap());
  EXPECT_DOUBLE_EQ(s->width(), 0);
}

// [SECTION] Default theme, colour, unloading

TEST_F(ThemeTest, SetThemeNeedsALoadedTheme) {
  gui_->SetTheme("theme_1");
  EXPECT_EQ(gui_->defaultTheme, "theme_1");
  gui_->SetTheme("theme_2");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: SetTheme(): Theme 'theme_2' does not exist!"));
  // A failed call keeps the default set before it rather than clearing it.
  EXPECT_EQ(gui_->defaultTheme, "theme_1");
}

TEST_F(ThemeTest, SetThemeTakesAGivenColour) {
  const Value before = gui_->theme("theme_1")->color;
  gui_->SetTheme("theme_1");
  EXPECT_EQ(gui_->theme("theme_1")->color, before);
  const Value red(Value::List{1.0, 0.0, 0.0});
  // The colour is the third argument. The second is the rebuild flag, which stays false here so
  // that the theme's record is all that is looked at.
  gui_->SetTheme("theme_1", false, red);
  EXPECT_EQ(gui_->theme("theme_1")->color, red);
}

TEST_F(ThemeTest, SetThemeColorOfAnUnknownTheme) {
  gui_->SetThemeColor("theme_2", Value::List{1.0, 0.0, 0.0});
  EXPECT_TRUE(printed("!!! WIDGET ERROR: SetThemeColor(): Theme 'theme_2' does not exist!"));
  // The fixture's tint is still there, so a colour meant for an unknown theme does not land on the
  // loaded one.
  EXPECT_EQ(gui_->theme("theme_1")->color, Value(Value::List{1.0, 1.0, 1.0}));
}

TEST_F(ThemeTest, UnloadThemeRemovesIt) {
  gui_->UnloadTheme("theme_1");
  EXPECT_TRUE(printed("--> Widgets.UnloadTheme(): Removed theme 'theme_1'."));
  EXPECT_EQ(gui_->theme("theme_1"), nullptr);
  EXPECT_TRUE(gui_->Themes.empty());

  gui_->UnloadTheme("theme_1");
  EXPECT_TRUE(printed("!!! WIDGET ERROR: UnloadTheme(): No theme named 'theme_1' found!"));
  // The removed theme is now treated like a name that was never loaded.
  gui_->SetThemeColor("theme_1", Value::List{1.0, 0.0, 0.0});
  EXPECT_TRUE(printed("!!! WIDGET ERROR: SetThemeColor(): Theme 'theme_1' does not exist!"));

  // It can be loaded again afterwards.
  gui_->LoadTheme("theme_1", "themes/theme_1/");
  ASSERT_NE(gui_->theme("theme_1"), nullptr);
  EXPECT_EQ(gui_->theme("theme_1")->Set.frameCount(), 144);
}

// [SECTION] Theme sounds

TEST_F(ThemeTest, ThemeSoundsPlayByPositionOnTheToolkitsChannel) {
  RecordingAudio* audio = engine_->audioRecorder();
  ASSERT_NE(audio, nullptr);
  // A local record is enough, because playThemeSound is handed the theme itself and not a name to
  // look up.
  Theme t;
  for (const char* file : {"snd/brick_move.ogg", "snd/brick_turn.ogg"})
    t.Sounds.push_back(audio->loadSound(engine_->resourcePath(file)));
  ASSERT_TRUE(t.Sounds[0] && t.Sounds[1]);
  gui_->SetAudioChannel(5);

  // Positions count from 1, so 2 means Sounds[1], the second file.
  gui_->playThemeSound(t, 2);
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_EQ(audio->plays()[0].sound, t.Sounds[1]);
  EXPECT_EQ(audio->plays()[0].channel, 5);

  // Positions that name no sound, and a muted toolkit, play nothing.
  for (const Value& none : {Value(0), Value(3), Value(1.5), Value("1"), Value()})
    gui_->playThemeSound(t, none);
  gui_->Mute(true);
  gui_->playThemeSound(t, 1);
  // Still the one play from above. 0 and 3 lie outside the two sounds, 1.5 is not whole, "1" is
  // text and Value() holds nothing. Position 1 does name a sound, so there it is the mute that
  // silences it.
  EXPECT_EQ(audio->plays().size(), 1u);
}

// [SECTION] Recolouring and switching the widgets

// A box standing in for an input field, which SetThemeColor may skip.
class TestInput : public TestBox {
 public:
  // The type tag is the one difference from TestBox, so what the recolouring does differently with
  // this box depends on typ.
  explicit TestInput(Toolkit& gui) : TestBox(gui) { typ = TYPE_INPUT; }
};

TEST_F(ThemeTest, SetThemeColorRecoloursEveryWidget) {
  auto box = make<TestBox>(*gui_, makeProps({{"name", "BOX"}, {"theme", "theme_1"}}));
  auto input = make<TestInput>(*gui_, makeProps({{"name", "INPUT"}, {"theme", "theme_1"}}));
  ASSERT_TRUE(box && input);
  // Building may already have counted updates, so the test compares with these starting values and
  // not with zero.
  const int boxUpdates = box->updates, inputUpdates = input->updates;
  const Value inputColor = (*input->Props)["color"];

  const Value red(Value::List{1.0, 0.0, 0.0});
  // The last argument leaves input fields out. The theme's own colour and the other widgets still
  // change.
  gui_->SetThemeColor("theme_1", red, true);
  EXPECT_EQ(gui_->theme("theme_1")->color, red);
  EXPECT_EQ((*box->Props)["color"], red);
  EXPECT_EQ(box->updates, boxUpdates + 1);
  EXPECT_EQ((*input->Props)["color"], inputColor);
  // Shows that the input's colour was not red to begin with, without which the unchanged colour
  // above would prove nothing.
  EXPECT_FALSE(inputColor == red);
  EXPECT_EQ(input->updates, inputUpdates);

  const Value blue(Value::List{0.0, 0.0, 1.0, 0.5});
  gui_->SetThemeColor("theme_1", blue);
  EXPECT_EQ((*box->Props)["color"], blue);
  EXPECT_EQ((*input->Props)["color"], blue);
  // One update in all: the red pass added none and the blue pass, which left the skip flag out,
  // added this one.
  EXPECT_EQ(input->updates, inputUpdates + 1);
}

TEST_F(ThemeTest, SetThemeRebuildsOnlyWhenAsked) {
  auto box = make<TestBox>(*gui_, makeProps({{"name", "BOX"}, {"theme", "theme_1"}}));
  ASSERT_TRUE(box);
  const int updates = box->updates;
  // The rebuild flag is left out here, so the default theme is set and the box is not updated.
  gui_->SetTheme("theme_1");
  EXPECT_EQ(box->updates, updates);
  gui_->SetTheme("theme_1", true);
  EXPECT_EQ(box->updates, updates + 1);
  EXPECT_EQ(box->Props->text("theme"), "theme_1");
}

TEST_F(ThemeTest, UnloadingLeavesItsWidgetsAlone) {
  auto box = make<TestBox>(*gui_, makeProps({{"name", "BOX"}, {"theme", "theme_1"}}));
  ASSERT_TRUE(box);
  const size_t children = box->numChildren();
  gui_->UnloadTheme("theme_1");
  EXPECT_TRUE(box->valid());
  // The widget keeps the theme's name in its props although no such theme is loaded any more, and
  // it stays registered under its own name.
  EXPECT_EQ(box->Props->text("theme"), "theme_1");
  EXPECT_EQ(box->numChildren(), children);
  EXPECT_EQ(gui_->GetHandle("BOX"), box);
}

}  // namespace
}  // namespace kx::testing
