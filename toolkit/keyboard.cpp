// The on-screen keyboard: showing it (settings, background, pages, target, slide), its pages and
// case, closing it, and the frame timer (long press, stacking, cursor, delete repeat).
#include "toolkit/keyboard.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

constexpr double kSlideTime = 350;
// Frame times are fractions of a millisecond (1000 / 30): a wait of exactly three frames must not
// come out 1e-14 short of 100 ms and take a fourth.
constexpr double kClockSlack = 0.5;

InputField* inputOf(const std::weak_ptr<Widget>& target) {
  const WidgetPtr w = target.lock();
  return w && w->valid() && w->typ == TYPE_INPUT ? dynamic_cast<InputField*>(w.get()) : nullptr;
}

// K: a percentage of the screen's height ("50%"), or a number.
double heightOf(const Value& v, double screenHeight) {
  if (v.isNumber()) return v.asNumber();
  const std::string& text = v.asText();
  try {
    const double n = std::stod(text);
    return text.find('%') != std::string::npos ? screenHeight * n / 100 : n;
  } catch (...) {
    return screenHeight / 2;
  }
}

// The target named by a handle or by its name.
WidgetPtr targetOf(const Toolkit& gui, const Value& v) {
  if (v.isDisplay()) return std::dynamic_pointer_cast<Widget>(v.asDisplay());
  if (v.isText()) return gui.GetHandle(v.asText());
  return nullptr;
}

}  // namespace

OnScreenKeyboard::~OnScreenKeyboard() {
  if (!Engine::current()) return;
  timer.cancel(Timer);
  if (Group) {
    transition.cancel(Group);
    Group->removeSelf();
  }
  if (TouchCatcher) TouchCatcher->removeSelf();
}

// [SECTION] Showing

void Toolkit::ShowKeyboard(Widget& input) {
  Keyboard_Show(makeProps({{"target", input.self()}}));
}

void Toolkit::Keyboard_Show(const PropsPtr& settings) {
  const PropsPtr props = settings ? settings : makeProps();
  // Closing empties the closed keyboard's settings, which may be the very record given here.
  const Props given = *props;
  // The old target's onBlur may open yet another keyboard; that one goes too.
  for (int i = 0; i < 4 && Keyboard; ++i) _Keyboard_Remove();
  if (props->empty()) *props = given;

  for (const auto& [key, value] : KeyboardDefaults.fields()) {
    // An empty cursor is kept: it means no cursor.
    if (!props->has(key) || ((*props)[key].isEmptyText() && key != "cursor")) props->set(key, value);
  }
  if (Themes.empty()) {
    error("!!! WIDGET ERROR: Keyboard_Show(): At least one theme must be loaded to use the keyboard.");
    return;
  }
  Engine* engine = Engine::current();
  if (!engine || !Stage) return;
  const Theme& th = Themes.begin()->second;
  if (!props->has("fontSize")) props->set("fontSize", th.KeyboardFontSize);

  auto kb = std::make_shared<OnScreenKeyboard>();
  Keyboard = kb;
  kb->Props = props;
  kb->themeName = Themes.begin()->first;
  kb->K = heightOf((*props)["height"], physicalH);
  kb->atTop = props->text("align") == "top";
  kb->restY = kb->atTop ? top : bottom - kb->K;

  kb->Group = newGroup(Stage);
  kb->Group->name = "Keyboard";
  kb->Group->x = left;
  kb->Group->y = kb->restY;
  kb->Background = newGroup(kb->Group);

  // A touch that begins beside the keyboard closes it; no touch goes through to what lies behind.
  kb->TouchCatcher = newSprite(th.Set, th.frameOf("Frame_Transparent"));
  kb->Background->insert(kb->TouchCatcher);
  kb->TouchCatcher->anchorX = kb->TouchCatcher->anchorY = 0;
  kb->TouchCatcher->setWidth(physicalW);
  kb->TouchCatcher->setHeight(physicalH);
  kb->TouchCatcher->y = top - kb->restY;
  std::weak_ptr<OnScreenKeyboard> weak = kb;
  kb->TouchCatcher->setTouchListener([this, weak](const TouchEvent& e) {
    const auto shown = weak.lock();
    if (!shown || shown->closing || e.phase != TouchPhase::began) return true;
    const Vec2 at = shown->Group->contentToLocal(e.x, e.y);
    const bool beside = shown->atTop ? at.y > shown->K : at.y < 0;
    if (!beside) return true;
    // The catcher keeps this touch until it ends, so that neither its later phases nor its tap
    // reach what lies behind.
    if (Engine* current = Engine::current()) current->input().setFocus(shown->TouchCatcher, e.id);
    shown->catcherTouch = e.id;
    Keyboard_Remove(true);
    return true;
  });
  kb->TouchCatcher->setTapListener([](const TapEvent&) { return true; });

  SpritePtr shadow = newSprite(th.Set, th.frameOf("Frame_TopShadow"));
  kb->Background->insert(shadow);
  shadow->setWidth(1.2 * physicalW);
  shadow->anchorX = 0.5;
  shadow->anchorY = 1;
  shadow->x = physicalW / 2;
  shadow->y = 1;
  ShapePtr back = newRect(kb->Background, 0, 0, physicalW, kb->K);
  back->anchorX = back->anchorY = 0;
  back->setFillColor((*props)["bgColor"].asColor({0.1f, 0.1f, 0.15f, 0.85f}));
  LinePtr edge = newLine(kb->Background, 0, 0, physicalW, 0, 1);
  edge->setFillColor({1, 1, 1, 0.25f});

  const PropsPtr layout = (*props)["layout"].asRecord();
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "page" + std::to_string(n);
    if (layout && layout->has(name)) _CreateKeyPage(*kb, n, (*layout)[name]);
  }
  Keyboard_ShowPage(1);
  Keyboard_ChangeCase(int(props->num("case", 0)));

  if (props->has("target")) {
    const WidgetPtr target = targetOf(*this, (*props)["target"]);
    if (!target || !target->valid()) {
      error("!!! WIDGET ERROR: Keyboard_Show(): Specified target widget does not exist.");
    } else if (target->typ != TYPE_INPUT || !dynamic_cast<InputField*>(target.get())) {
      if (host_.console)
        host_.console("!!! WIDGET ERROR: Keyboard_Show(): Specified target must be a Zarvel input text.");
    } else {
      auto& field = static_cast<InputField&>(*target);
      kb->Target = target;
      kb->hasTarget = true;
      kb->textAtOpening = field.getText();
      field.keyboardCursor = props->text("cursor");
      keyboardTargetEvent(field, "onFocus");
      // The handler may have closed this keyboard or opened another.
      if (Keyboard != kb) return;
    }
  }

  kb->Group->y = kb->atTop ? kb->restY - kb->K : top + physicalH;
  kb->Slide = transition.to(kb->Group, {.time = kSlideTime, .easing = easing::outCubic, .y = kb->restY});
  // Every frame: a timer fires at most once a frame, and its delay is shorter than any frame.
  kb->Timer = timer.performWithDelay(
      1, [this] { _onKeyboardTimer(); }, 0, kb->Group);
}

// [SECTION] Pages and case

void Toolkit::Keyboard_ShowPage(int n) {
  if (!Keyboard) return;
  for (int i = 0; i < 3; ++i) {
    const GroupPtr& page = Keyboard->Pages[i];
    if (!page) continue;
    const bool shown = i + 1 == n;
    page->isVisible = shown;
    page->xScale = page->yScale = shown ? 1 : 0.001;
  }
  Keyboard->page = n;
}

void Toolkit::Keyboard_ChangeCase(int keyCase) {
  if (!Keyboard) return;
  if (keyCase < 0 || keyCase > 2) keyCase = 0;
  Keyboard->Props->set("case", keyCase);
  for (const SpritePtr& icon : Keyboard->ShiftIcons) {
    icon->isVisible = keyCase > 0;
    icon->alpha = keyCase == 2 ? 1 : 0.5;
  }
  // The layout writes capitals.
  for (const KeyboardCaseText& t : Keyboard->CaseTexts)
    t.text->setText(keyCase == 0 ? keyboardLower(t.written) : t.written);
}

// [SECTION] Closing

namespace {

// The catcher goes with the keyboard, unless a touch that began on it still lasts: then it stays
// over the screen, swallowing that touch's later phases and its tap, and leaves when it ends.
void releaseCatcher(OnScreenKeyboard& kb, const GroupPtr& stage) {
  const SpritePtr catcher = std::move(kb.TouchCatcher);
  if (!catcher) return;
  Engine* engine = Engine::current();
  if (kb.catcherTouch < 0 || !engine || !stage || engine->input().focus(kb.catcherTouch) != catcher.get()) {
    catcher->removeSelf();
    return;
  }
  const Vec2 at = catcher->localToContent(0, 0);
  const Vec2 local = stage->contentToLocal(at.x, at.y);
  stage->insert(catcher);
  catcher->x = local.x;
  catcher->y = local.y;
  std::weak_ptr<Sprite> weak = catcher;
  const int id = kb.catcherTouch;
  catcher->setTouchListener([weak, id](const TouchEvent& e) {
    if (e.id == id && (e.phase == TouchPhase::ended || e.phase == TouchPhase::cancelled))
      if (const SpritePtr c = weak.lock()) c->removeSelf();
    return true;
  });
}

}  // namespace

void Toolkit::Keyboard_Remove(bool animate) {
  const std::shared_ptr<OnScreenKeyboard> kb = Keyboard;
  if (!kb || kb->closing) return;
  kb->closing = true;
  timer.cancel(kb->Timer);
  kb->Timer = {};
  releaseCatcher(*kb, Stage);
  if (!animate) {
    _Keyboard_Remove();
    return;
  }
  transition.cancel(kb->Slide);
  std::weak_ptr<OnScreenKeyboard> weak = kb;
  kb->Slide = transition.to(kb->Group, {.time = kSlideTime,
                                        .easing = easing::outCubic,
                                        .y = kb->atTop ? top - kb->K : top + physicalH,
                                        .onComplete = [this, weak] {
                                          if (Keyboard && Keyboard == weak.lock()) _Keyboard_Remove();
                                        }});
}

void Toolkit::_Keyboard_Remove() {
  const std::shared_ptr<OnScreenKeyboard> kb = Keyboard;
  if (!kb) return;
  kb->closing = true;
  timer.cancel(kb->Timer);
  kb->Timer = {};
  transition.cancel(kb->Slide);
  releaseCatcher(*kb, Stage);
  for (GroupPtr& page : kb->Pages)
    if (page) page->removeSelf();
  kb->CaseTexts.clear();
  kb->ShiftIcons.clear();
  if (kb->Group) kb->Group->removeSelf();
  // Forgotten before the target hears of it: its onBlur may open a new keyboard.
  Keyboard.reset();
  const PropsPtr settings = kb->Props;
  if (settings) settings->clear();

  if (InputField* field = inputOf(kb->Target)) {
    std::string text = field->getText();
    field->keyboardCursor.clear();
    if (text.empty() && (*field->Props)["notEmpty"].isTrue()) text = kb->textAtOpening;
    field->setText(text);
    keyboardTargetEvent(*field, "onBlur");
  } else if (const WidgetPtr w = kb->Target.lock(); w && w->typ == TYPE_INPUT) {
    if (auto* gone = dynamic_cast<InputField*>(w.get())) gone->keyboardCursor.clear();
  }
}

// [SECTION] The frame timer

void Toolkit::_onKeyboardTimer() {
  const std::shared_ptr<OnScreenKeyboard> kb = Keyboard;
  Engine* engine = Engine::current();
  if (!kb || kb->closing || !engine || !Stage) return;
  const double now = engine->now();
  const kx::Props& p = *kb->Props;

  // A keyboard whose field went away (its screen was taken down) has nothing left to type into.
  InputField* field = inputOf(kb->Target);
  if (kb->hasTarget && !field) {
    Keyboard_Remove(false);
    return;
  }

  // Long press: the popup opens once per press.
  if (const KeyboardKeyPtr key = kb->currentKey.lock();
      key && kb->pressTime >= 0 && now - kb->pressTime + kClockSlack >= p.num("subTextDelay", 350)) {
    if (const Theme* th = theme(kb->themeName)) playThemeSound(*th, p["subTextSound"]);
    key->showSubText(left, right, top);
    kb->currentKey.reset();
  }

  // On top of everything but the touch marker.
  const auto& children = Stage->children();
  bool covered = false;
  for (int i = Stage->indexOf(kb->Group.get()) + 1; i > 0 && size_t(i) < children.size(); ++i)
    if (children[size_t(i)] != Highlight) covered = true;
  if (covered) {
    Stage->insert(kb->Group);
    if (Highlight && Highlight->parent() == Stage.get()) Stage->insert(Highlight);
  }

  const std::string& cursor = p.text("cursor");
  if (field && !cursor.empty()) {
    const bool on = std::sin(now * 0.01) > 0;
    if (on != kb->cursorOn) {
      kb->cursorOn = on;
      field->setText(field->getText() + (on ? cursor : ""));
    }
  }

  if (kb->deleteHeld && now - kb->lastDelete + kClockSlack >= 100) {
    // The press itself sounded for the first one.
    if (kb->deletions > 0)
      if (const Theme* th = theme(kb->themeName)) playThemeSound(*th, p["tapSound"]);
    kb->lastDelete = kb->deletions == 0 ? now + 500 : now;
    ++kb->deletions;
    keyboardDelete(*this);
  }
}

}  // namespace kx
