// A pad through SDL's virtual joystick: its buttons, stick and trigger arrive as the game's keys,
// held directions repeat, and a pad pulled out lets go of what it held.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gamepad.h"

namespace kx {
namespace {

// Feeds a virtual SDL pad to Gamepads and reads the resulting keys as short strings. A test sets
// buttons or axes, then calls pump(), which has SDL turn the new state into events, passes them to
// handle() and lets repeat() add the repeats due. The time is an argument, so no test waits. What
// is held carries over from one pump to the next within a test.
class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    pads = std::make_unique<Gamepads>();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Full counts make every SDL controller axis and button constant a valid index on this device.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    // Attaching only queues an event. This pump lets pads open the device, and
    // SDL_JoystickFromInstanceID below finds opened joysticks only.
    pump(0);
    ASSERT_EQ(pads->connected(), 1);
    joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);
  }
  void TearDown() override {
    // Gamepads goes first, so that its destructor runs while SDL is still up.
    pads.reset();
    SDL_Quit();
  }
  // The keys the pad's events became by `now`, as "name" for a press, "name+" for a repeat and
  // "name^" for a release.
  std::vector<std::string> pump(double now) {
    // Values set on a virtual joystick take effect at the next update, so this has to come before
    // polling.
    SDL_JoystickUpdate();
    std::vector<RawEvent> out;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) pads->handle(ev, now, out);
    pads->repeat(now, out);
    std::vector<std::string> keys;
    for (const auto& e : out) {
      // Throws, and so fails the test, if the pad yields anything but a key event.
      const auto& k = std::get<KeyEvent>(e);
      keys.push_back(k.keyName + (k.phase == KeyPhase::up ? "^" : k.repeat ? "+" : ""));
    }
    return keys;
  }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down); }
  void axis(SDL_GameControllerAxis a, int v) { SDL_JoystickSetVirtualAxis(joystick, a, Sint16(v)); }

  std::unique_ptr<Gamepads> pads;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

using Keys = std::vector<std::string>;

TEST_F(GamepadTest, ButtonsAreTheGamesKeys) {
  const struct {
    SDL_GameControllerButton button;
    const char* key;
  } table[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
               {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"}, {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},
               {SDL_CONTROLLER_BUTTON_A, "return"},        {SDL_CONTROLLER_BUTTON_B, "z"},
               {SDL_CONTROLLER_BUTTON_X, "space"},
               {SDL_CONTROLLER_BUTTON_START, "back"}};
  for (const auto& row : table) {
    button(row.button, true);
    EXPECT_EQ(pump(0), Keys{row.key}) << row.key;
    button(row.button, false);
    EXPECT_EQ(pump(0), Keys{std::string(row.key) + "^"}) << row.key;
  }
}

TEST_F(GamepadTest, HeldDirectionsRepeatAndTurnsDoNot) {
  // A stays down throughout, yet "return" never comes again: only the direction repeats.
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(pump(1000), Keys{"return"});
  button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(pump(1000), Keys{"left"});
  EXPECT_EQ(pump(1000 + Gamepads::kRepeatDelay - 1), Keys{});
  EXPECT_EQ(pump(1000 + Gamepads::kRepeatDelay), Keys{"left+"});
  // Two intervals have passed since the last repeat, and one pump makes up for both.
  EXPECT_EQ(pump(1000 + Gamepads::kRepeatDelay + 2 * Gamepads::kRepeatInterval), (Keys{"left+", "left+"}));
}

TEST_F(GamepadTest, StickAndTriggerPressPastHalfway) {
  axis(SDL_CONTROLLER_AXIS_LEFTX, -8000);
  EXPECT_EQ(pump(0), Keys{});
  axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_EQ(pump(0), Keys{"left"});
  axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  // The stick jumps from side to side without a stop in the middle; the old direction is released
  // before the new one is pressed.
  EXPECT_EQ(pump(0), (Keys{"left^", "right"}));
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
  EXPECT_EQ(pump(0), (Keys{"right^", "down"}));
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000);
  // The stick is still down, but the time has not moved, so no repeat joins the trigger's key.
  EXPECT_EQ(pump(0), Keys{"space"});
}

TEST_F(GamepadTest, APulledOutPadLetsGoOfItsKeys) {
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  EXPECT_EQ(pump(0), Keys{"down"});
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  // The button was never let go; the release comes from the pad's removal.
  EXPECT_EQ(pump(0), Keys{"down^"});
  EXPECT_EQ(pads->connected(), 0);
  EXPECT_EQ(pump(5000), Keys{});
}

}  // namespace
}  // namespace kx
