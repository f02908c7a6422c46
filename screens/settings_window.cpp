// The settings window `WIN_SETTINGS`: five toggles, the effects and music volumes with their
// labels, the brick design picture, BACK. Every control changes `Options` at once (the music's
// volume too); the file is written only when the player leaves by BACK or the close button.
#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "screens/menu_window.h"
#include "screens/title.h"
#include "toolkit/image.h"
#include "toolkit/slider.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// One toggle: its label, its value words for true and false, and the field it inverts.
struct Toggle {
  const char* labelKey;
  const char* yesKey;
  const char* noKey;
  bool OptionsRecord::*field;
};
// By `myNum` 1 to 5.
constexpr Toggle kToggles[] = {
    {"MIN_EFFECTS", "YES", "NO", &OptionsRecord::minFX},
    {"ROTATE_CLOCKWISE", "YES", "NO", &OptionsRecord::rotateCW},
    {"CONTROLS", "SHOW", "HIDE", &OptionsRecord::showControls},
    {"CONTROLS", "LEFT", "RIGHT", &OptionsRecord::controlsLeft},
    {"SHOW_STATUSBAR", "YES", "NO", &OptionsRecord::showBar},
};

std::string toggleCaption(const Toggle& t) {
  return menuText(t.labelKey) + menuText(Options.*t.field ? t.yesKey : t.noKey);
}

void toggleSetting(const WidgetEvent& e) {
  const int n = int(e.Props->num("myNum"));
  if (n < 1 || n > int(std::size(kToggles))) return;
  const Toggle& t = kToggles[n - 1];
  Options.*t.field = !(Options.*t.field);
  if (t.field == &OptionsRecord::showBar) Engine::current()->device().setStatusBar(Options.showBar);
  e.Widget->set("caption", toggleCaption(t));
}

// A volume slider and the label above it.
struct Volume {
  const char* labelName;
  const char* sliderName;
  const char* labelKey;
  double OptionsRecord::*field;
  bool isMusic;
};
constexpr Volume kVolumes[] = {
    {"LBL_FXVOLUME", "SLD_FXVOLUME", "SOUND_FX_VOLUME", &OptionsRecord::fxVolume, false},
    {"LBL_MUSICVOLUME", "SLD_MUSICVOLUME", "MUSIC_VOLUME", &OptionsRecord::musicVolume, true},
};

// The label text already ends in a blank, so two stand before the number: "SOUND FX VOLUME:  70%".
std::string volumeCaption(const Volume& v) {
  return menuText(v.labelKey) + " " + std::to_string(int(std::lround(Options.*v.field * 100))) + "%";
}

std::string brickPicture(int style) { return "gfx/brick_type" + std::to_string(style) + ".png"; }

// The next of the six designs; the picture comes in again from the window's left side.
void nextBrickStyle(const WidgetEvent& e) {
  Options.brickStyle = Options.brickStyle % 6 + 1;
  auto image = std::dynamic_pointer_cast<ImageWidget>(e.Widget);
  if (!image) return;
  image->setImage(newImage(nullptr, brickPicture(Options.brickStyle)));
  PropsPtr props = image->Props;
  if (!props->has("ox")) props->set("ox", image->x);
  transition.cancel(image);
  image->x = 0;
  transition.to(image, {.time = 250, .easing = easing::outBack, .x = props->num("ox")});
}

}  // namespace

void TitleScreen::buildSettingsWindow() {
  PropsPtr p = appWindowProps(GrpScreen, "WIN_SETTINGS", menuText("SETTINGS"));
  p->set("y", 3 * vh);
  p->set("width", "90%");
  p->set("height", "auto");
  p->set("closeButton", true);
  p->set("onClose", Handler([this](const WidgetEvent&) {
    playSound("PRESS");
    saveSettings();
    stepBack("WIN_SETTINGS");
  }));
  if (!GUI->NewWindow(p)) return;

  auto in = [](std::initializer_list<Props::Field> fields) {
    PropsPtr props = makeProps(fields);
    props->set("theme", "theme_1");
    props->set("parentGroup", "WIN_SETTINGS");
    return props;
  };

  for (int n = 1; n <= int(std::size(kToggles)); ++n) {
    GUI->NewButton(in({{"name", "BUT_SETTING" + std::to_string(n)},
                       {"x", "auto"},
                       {"y", "auto"},
                       {"width", "95%"},
                       {"textAlign", "left"},
                       {"icon", 6},
                       {"myNum", n},
                       {"topMargin", n == 1 ? 0.5 * vh : 0.0},
                       {"caption", toggleCaption(kToggles[n - 1])},
                       {"onPress", Handler(toggleSetting)}}));
  }

  for (const Volume& v : kVolumes) {
    GUI->NewLabel(in({{"name", v.labelName}, {"x", "auto"}, {"y", "auto"}, {"width", "100%"}, {"caption", volumeCaption(v)}}));
    PropsPtr slider = in({{"name", v.sliderName},
                          {"x", "auto"},
                          {"y", "auto"},
                          {"width", "95%"},
                          {"minValue", 0},
                          {"maxValue", 100},
                          {"value", std::round(Options.*v.field * 100)},
                          {"step", 10},
                          {"textFormatter", sliderFormatter([](double value) { return numberToText(value) + "%"; })},
                          {"onChange", Handler([&v](const WidgetEvent& e) {
                             // The sound is heard at the volume in force before the change.
                             playSound("HOVER");
                             Options.*v.field = e.value.asNumber() / 100;
                             if (v.isMusic) Engine::current()->audio().setVolume(1, Options.musicVolume);
                             GUI->Set(v.labelName, "caption", volumeCaption(v));
                           })}});
    if (v.isMusic) slider->set("bottomMargin", 0.5 * vh);
    GUI->NewSlider(slider);
  }

  GUI->NewLabel(in({{"name", "LBL_BRICKSTYLE"}, {"x", "left"}, {"y", "auto"}, {"width", "50%"}, {"caption", menuText("BRICK_STYLE")}}));
  auto picture = newImage(nullptr, brickPicture(Options.brickStyle));
  if (!GUI->NewImage(picture, in({{"name", "IMG_STYLE"},
                                  {"x", "65%"},
                                  {"y", "auto"},
                                  {"width", 12 * vw},
                                  {"height", 7.92 * vw},
                                  {"onPress", Handler(nextBrickStyle)}})))
    picture->removeSelf();

  GUI->NewButton(in({{"name", "BUT_SETTINGSBACK"},
                     {"x", "center"},
                     {"y", "auto"},
                     {"width", "95%"},
                     {"caption", menuText("BACK")},
                     {"textAlign", "center"},
                     {"topMargin", 0.5 * vh},
                     {"onRelease", Handler([this](const WidgetEvent&) {
                        saveSettings();
                        stepBack("WIN_SETTINGS");
                      })}}));

  if (auto window = appWindow("WIN_SETTINGS")) {
    window->layout(true);
    window->show(false);
  }
}

}  // namespace kx
