// Whether the machine has a touch screen, as the video system reports it.
#pragma once

namespace kx {

// True when SDL's video system is up and knows at least one touch device; false headless and
// before a window exists.
bool touchScreenPresent();

}  // namespace kx
