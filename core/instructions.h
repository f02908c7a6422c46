// The instructions overlay as the game reaches it: the start-up connects it to the overlay's module
// (screens/), so that the game can put the instructions before play without knowing the screens.
#pragma once

#include <functional>

namespace kx {

// What showing the overlay does: build it and run `onClosed` once the player has gone through it.
using InstructionsOpener = std::function<void(std::function<void()> onClosed)>;
// A second connection replaces the first; an empty one disconnects.
void connectInstructions(InstructionsOpener open);
// Shows the overlay; `onClosed` runs when it has been gone through. False when no overlay is
// connected: then nothing is shown and `onClosed` never runs, so the caller goes on itself.
bool showInstructions(std::function<void()> onClosed);

}  // namespace kx
