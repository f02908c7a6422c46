#include "core/instructions.h"

#include <utility>

namespace kx {

namespace {
InstructionsOpener opener;
}

void connectInstructions(InstructionsOpener open) { opener = std::move(open); }

bool showInstructions(std::function<void()> onClosed) {
  if (!opener) return false;
  // A copy: the overlay may connect anew while it builds.
  InstructionsOpener open = opener;
  open(std::move(onClosed));
  return true;
}

}  // namespace kx
