// Zarvel, the GUI toolkit: one module reached through the global handle `GUI`. It builds widgets
// out of display groups and sprites cut from a theme's sheets, keeps every widget in one registry
// under a unique name, and gives every kind one property record, one geometry model, one set of
// common operations and one touch dispatcher.
//
// The toolkit depends on the engine only. What it reads of the app (the press sound, the screen
// metrics, the fonts, the console) it is handed once, through `ToolkitHost`, when it is loaded.
//
// Files, by concern:
//   toolkit.cpp       module state, log levels, sounds, the registry and the constructor contract
//   check_props.cpp   the property check
//   layout.cpp        parent areas, sizes, positions, window layout, caption shortening
//   operations.cpp    Set, Get, Show, Enable, lookups, removal, borders, the widget methods
//   theme.cpp         LoadTheme, SetThemeColor, SetTheme, UnloadTheme, theme sounds (theme_1.cpp: data)
//   sprite.cpp        sprites cut from a theme's sheets
//   touch.cpp         the widget and window touch handlers, the touch marker, rotation
//   focus.cpp         the key focus: arrows move it between the front window's buttons, Enter presses
//   window.cpp        NewWindow, its frame, slides, close button, modal backdrop, destroy
//   button.cpp        NewButton; text.cpp NewText; border.cpp NewBorder; input.cpp NewInput
//   button_parts.cpp  what the push button and the shape button share
//   shape_button.cpp  NewShapeButton; image.cpp NewImage
//   label.cpp         NewLabel; slider.cpp NewSlider
//   custom_list.cpp   NewCustomList: layout, rows, scrollbar (custom_list_scroll.cpp: touch,
//                     inertia, wheel, lists, deletion, edit mode)
//   confirm.cpp       Confirm, the dialog
//   outlined_text.cpp the window caption's outlined text
//   utf8.cpp          the UTF-8 text functions
//   keyboard.cpp      the on-screen keyboard (keyboard_keys.cpp: layout, keys and popups;
//                     keyboard_typing.cpp: key touches, typing into the target)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/input.h"
#include "engine/timer.h"
#include "toolkit/outlined_text.h"
#include "toolkit/theme.h"
#include "toolkit/value.h"
#include "toolkit/widget.h"

namespace kx {

struct ToolkitHost {
  // The app's sound registry ("PRESS" on every press).
  std::function<void(const std::string& id)> playSound;
  // The app's console; it may be silent (the app prints on the desktop only).
  std::function<void(const std::string& line)> console;
  // The desktop build honours every log level; elsewhere the level is 1.
  bool desktop = true;
  double centerX = 360, deviceW = 720, deviceH = 1280, vw = 7.2, vh = 12.8;
  std::string Font1, Font2;
  // The folder theme folders are relative to (the app's resources); ends with '/'.
  std::string resourceDir;
};

// The area a widget is measured against.
struct ParentArea {
  double minX = 0, maxX = 0, minY = 0, maxY = 0, w = 0, h = 0;
};

class Engine;
class Window;
class KeyboardKey;
struct OnScreenKeyboard;
// The on-screen keyboard's settings when a caller gives none (keyboard_keys.cpp).
Props keyboardDefaults();

class Toolkit {
 public:
  // Loading the module: measures the screen and prints the banner (log level 1).
  explicit Toolkit(ToolkitHost host);
  // Removes every widget and unloads every theme.
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  const ToolkitHost& host() const { return host_; }

  // [SECTION] Log levels and sounds
  void SetLogLevel(int level);
  int logLevel() const { return logLevel_; }
  void print(const std::string& message);  // level 2 only
  void error(const std::string& message);  // levels 1 and 2
  void SetSounds(Value tap, Value release, Value change, Value select);
  void SetAudioChannel(int channel) { this->channel = channel; }
  void Mute(bool flag) { muted = flag; }
  // A theme sound by its position in the theme's list (1-based), on `channel`, unless muted.
  void playThemeSound(const Theme& theme, const Value& position);

  // [SECTION] The constructor contract
  // Steps 1 to 8: theme and name checks, the count, Props and limits, the property check,
  // registration. Returns false (and has changed nothing) when the widget cannot be made.
  bool adopt(const WidgetPtr& widget, const PropsPtr& props, const std::string& constructor, double minW,
             double minH, double maxW, double maxH);
  // Steps 9 to 12: the touch handler, _create, the creation message.
  void finish(const WidgetPtr& widget, const std::string& message);
  void _CheckProps(Widget& w);

  // [SECTION] Geometry and layout
  ParentArea _GetParentShape(Widget& w);
  void _SetSize(Widget& w);
  void _SetPos(Widget& w);
  // The resolved parent: the window widget, the display group, or nothing when a window name
  // does not resolve.
  Value _SetWidgetParent(Widget& w, const Value& parent);
  void _ArrangeWidgets(Widget& w, bool reposition);
  void _ArrangeWidget(Widget& w);
  // Shortens a one-line text drawn at twice its size to fit `maxWidth` (shown at half scale).
  void _WrapGadgetText(Text& text, double maxWidth);

  // [SECTION] Operations by name
  // One property; on a window, the value true is passed on to every widget inside as well.
  void Set(const std::string& name, const std::string& property, Value value);
  // Several; with `third` exactly true, a window passes the same change on to every widget inside.
  void Set(const std::string& name, const Props& changes, Value third = {});
  // A copy of every property, or nothing for an unknown name.
  std::optional<Props> Get(const std::string& name);
  Value Get(const std::string& name, const std::string& property);
  std::optional<Props> Get(const std::string& name, const std::vector<std::string>& properties);
  void Show(const std::string& name, bool visible, Value fade = {});
  void Enable(const std::string& name, bool enabled);
  // The live record, not a copy.
  WidgetShape* GetShape(const std::string& name);
  WidgetPtr GetHandle(const std::string& name) const;
  std::optional<int> GetDepth(const std::string& name);
  void _RemoveWidget(const std::string& name);
  void RemoveAllWidgets(bool unloadThemes = false);
  void _AddBorder(Widget& w);

  // [SECTION] Themes
  void LoadTheme(const std::string& name, const std::string& folder);
  void SetThemeColor(const std::string& name, Value color, bool skipInputs = false);
  void SetTheme(const std::string& name, bool rebuild = false, Value color = {});
  void UnloadTheme(const std::string& name);
  SpritePtr newSprite(const ThemeSheet& sheet, int frame = 1);
  const Theme* theme(const std::string& name) const;

  // [SECTION] Touch
  bool _OnWidgetTouch(Widget& w, const TouchEvent& e);
  bool _OnWindowTouch(Window& w, const TouchEvent& e);
  void ShowTouches(bool on, double size = 128, Color color = {1, 1, 1, 1}, const std::string& themeName = "");
  void _ShowTouch(double x, double y);
  void SetAllowedOrientations(std::vector<std::string> orientations);
  void _onRotate(const std::string& orientation);

  // [SECTION] The key focus (focus.cpp)
  // The shown window drawn in front of every other, or nothing when none is shown.
  WidgetPtr FocusWindow() const;
  // The buttons of `window` that can take the focus (shown and enabled), in layout order: top to
  // bottom, then left to right.
  std::vector<WidgetPtr> FocusButtons(const Widget& window) const;
  // The focused button while it is one of the front window's FocusButtons; nothing otherwise.
  WidgetPtr FocusedButton() const;
  // Moves the focus `step` buttons on through the front window's buttons, round from the last to
  // the first and back. Without a focused button there it goes to the first (forward) or the last.
  // False when the front window has no button to focus.
  bool MoveFocus(int step);
  // Presses and releases the focused button through the touch handler, as a tap on its middle
  // would. False when no button is focused.
  bool PressFocus();
  void ClearFocus();
  // Puts the outline round the focused button, over the rest of its window, or hides it while no
  // button has the focus; every frame, and at once when the focus moves.
  void PlaceFocusMarker();
  // The focus keys: "up" and "left" go back, "down" and "right" on, Enter presses. True for a key
  // it took.
  bool OnFocusKey(const KeyEvent& e);

  // [SECTION] Widget kinds (each in a file of its own: window.cpp, button.cpp, text.cpp, border.cpp,
  // input.cpp, shape_button.cpp, image.cpp, confirm.cpp)
  WidgetPtr NewWindow(const PropsPtr& props);
  WidgetPtr NewButton(const PropsPtr& props);
  WidgetPtr NewText(const PropsPtr& props);
  WidgetPtr NewBorder(const PropsPtr& props);
  WidgetPtr NewInput(const PropsPtr& props);
  // A button drawn from its border, with a caption, an icon or a picture from a file.
  WidgetPtr NewShapeButton(const PropsPtr& props);
  // Wraps a display object the caller has made; without a `theme` the first loaded one is taken.
  WidgetPtr NewImage(const DisplayObjectPtr& object, const PropsPtr& props);
  // A modal dialog window with a title, a message and a row of buttons; it closes itself when a
  // button is released.
  WidgetPtr Confirm(const PropsPtr& props);
  // A one-line caption one frame high with an optional icon; no touches (label.h).
  WidgetPtr NewLabel(const PropsPtr& props);
  // A value picked by dragging a knob along a track (slider.h).
  WidgetPtr NewSlider(const PropsPtr& props);
  // A scrolling list whose rows show display objects the caller builds (custom_list.h).
  WidgetPtr NewCustomList(const PropsPtr& props);
  // Twelve copies of one line: a shadow, a ten-piece outline and the front text.
  OutlinedTextPtr createOutlinedText(const GroupPtr& parent, const std::string& text, double x,
                                                         double y, const std::string& font, double size);
  // The modal backdrop: made when missing (at opacity 0), kept just below the `numModals` topmost
  // objects of the stage.
  void raiseFader();
  void releaseModal();

  // [SECTION] The on-screen keyboard (keyboard.h)
  // Closes a shown keyboard at once, builds one from `settings` (completed in place from
  // KeyboardDefaults) and slides it in.
  void Keyboard_Show(const PropsPtr& settings);
  // The keyboard with the default settings, typing into an input field.
  void ShowKeyboard(Widget& input);
  // Closes the keyboard, sliding it out with `animate`; nothing while none is shown or closing.
  void Keyboard_Remove(bool animate = false);
  // True while a keyboard exists, also while it slides out.
  bool Keyboard_Open() const { return Keyboard != nullptr; }
  void Keyboard_ShowPage(int page);
  // 0 lower case, 1 upper case for the next character only, 2 caps lock.
  void Keyboard_ChangeCase(int keyCase);
  void _CreateKeyPage(OnScreenKeyboard& kb, int page, const Value& layout);
  bool _OnKeyTouch(KeyboardKey& key, const TouchEvent& e);
  void _onKeyboardTimer();
  void _Keyboard_Remove();

  // [SECTION] Module state (names as the toolkit has always used them)
  Props Defaults;
  std::map<std::string, Theme> Themes;
  std::string defaultTheme;
  std::map<std::string, WidgetPtr> Widgets;
  int widgetCount = 0;
  // The widget whose native text input is open, if any (input fields).
  std::weak_ptr<Widget> Input;
  GroupPtr Fader;
  int numModals = 0;
  SpritePtr Highlight;
  double highlightScale = 1;
  bool muted = false;
  int channel = 1;
  GroupPtr Stage;
  double screenW = 720, screenH = 1280, deviceW = 720, deviceH = 1280;
  double physicalW = 720, physicalH = 1280, top = 0, bottom = 1280, left = 0, right = 720;
  std::vector<std::string> allowedOrientations{"landscapeRight", "landscapeLeft", "portrait",
                                               "portraitUpsideDown"};
  Props KeyboardDefaults = keyboardDefaults();
  // The keyboard while one exists.
  std::shared_ptr<OnScreenKeyboard> Keyboard;
  // For touch screens without a keyboard: a tap on an input field opens the on-screen keyboard
  // instead of the native text field. Off on the desktop unless the app turns it on.
  bool useOnScreenKeyboard = false;

  // The focused button's name and the outline drawn round it.
  std::string focusName;
  ShapePtr FocusMarker;

  // The native text input of input fields: opening it for a field, and closing it (committing
  // its text); input fields fill these in.
  std::function<void(Widget&)> openInput;
  std::function<void()> closeInput;

 private:
  void measureScreen();

  ToolkitHost host_;
  int logLevel_ = 1;
  // The engine the toolkit was loaded on, and its per-frame step that keeps the outline in place.
  Engine* engine_ = nullptr;
  ListenerId focusPump_ = 0;
};

}  // namespace kx
