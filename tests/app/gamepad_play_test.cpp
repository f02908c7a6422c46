// The whole app played with a pad alone, through SDL's virtual joystick on the headless backend:
// the d-pad and A through the menus into a game, then steps, both turns, the drop, and Start with
// the pause window's buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "game/game.h"
#include "toolkit/toolkit.h"
#include "tools/sim/script.h"

namespace kx::sim {
namespace {

class GamepadPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run("wait 4200"));
    Options.hideInstructions = true;
    backend().enableGamepads();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    ASSERT_TRUE(run("frames 1"));
    ASSERT_EQ(backend().gamepadsConnected(), 1);
  }
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
  }
  HeadlessBackend& backend() { return static_cast<HeadlessBackend&>(sim_.engine()->backend()); }
  bool run(const std::string& line) {
    std::string e;
    return sim_.step(line, e);
  }
  // Pressed for a frame, then let go for a frame.
  void push(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(joystick_, b, 1);
    ASSERT_TRUE(run("frames 1"));
    SDL_JoystickSetVirtualButton(joystick_, b, 0);
    ASSERT_TRUE(run("frames 1"));
  }
  bool shown(const char* name) {
    WidgetPtr w = GUI->GetHandle(name);
    return w && w->isVisible;
  }

  ScriptRunner sim_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(GamepadPlay, APadAloneStartsAndPlaysAGame) {
  // NEW GAME is the first button, START the last of the difficulty window.
  push(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  push(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(run("wait 800"));
  ASSERT_TRUE(shown("WIN_DIFFICULTY"));
  push(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(GUI->focusName, "BUT_DIFFISTART");
  push(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(run("wait 2900"));
  ASSERT_TRUE(Game && Game->gameState == "GAME");
  ASSERT_TRUE(run("game-set fallInterval 1e12"));
  ASSERT_TRUE(run("brick 1"));
  const BrickRecord start = *Game->Brick;

  push(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(Game->Brick->c, start.c - 1);
  push(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Game->Brick->r, start.r + 1);
  push(SDL_CONTROLLER_BUTTON_A);
  EXPECT_NE(Game->Brick->cs, start.cs);
  // B turns it back.
  push(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(Game->Brick->cs, start.cs);
  EXPECT_EQ(Game->Brick->rs, start.rs);
  // X drops it: the next brick comes in at the top.
  push(SDL_CONTROLLER_BUTTON_X);
  ASSERT_TRUE(Game->Brick);
  EXPECT_LE(Game->Brick->r, start.r);

  // Start pauses; in the pause window the d-pad and A resume.
  push(SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(run("wait 300"));
  EXPECT_TRUE(Game->paused);
  EXPECT_TRUE(shown("WIN_PAUSE"));
  push(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(GUI->focusName, "BUT_RESUME_GAME");
  push(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(run("wait 300"));
  EXPECT_FALSE(Game->paused);
  EXPECT_EQ(Game->gameState, "GAME");
}

}  // namespace
}  // namespace kx::sim
