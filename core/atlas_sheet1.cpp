/*
 * Holds the first atlas as a constant table and looks frames up by name. The table lives for the
 * whole run, so references and frame pointers taken from it stay valid. The lookup methods work on
 * any descriptor: one scans for a 1-based position, the other turns that position into a pointer.
 */
#include "core/atlas_sheet1.h"

namespace kx {

namespace {

// Each row is name, x, y, width, height. Row order sets the frame numbers, "bar_bg" being 1 and
// "whitesquare" 36, so inserting a row shifts the numbers after it.
constexpr AtlasFrame kSheet1Frames[] = {
    {"bar_bg", 14, 2, 27, 20},
    {"beam", 401, 2, 64, 64},
    {"bordershadow", 87, 2, 20, 20},
    {"brick1", 84, 118, 80, 80},
    {"brick2", 2, 106, 80, 80},
    {"brick3", 412, 68, 80, 80},
    {"brick4", 330, 68, 80, 80},
    {"brick5", 248, 68, 80, 80},
    {"brick6", 166, 44, 80, 80},
    {"brickshadow", 84, 36, 80, 80},
    {"brickwindow", 2, 614, 231, 231},
    {"circle-segment", 235, 661, 159, 256},
    {"coin", 132, 484, 128, 128},
    {"dummy1", 8, 2, 4, 4},
    {"dummy2", 2, 2, 4, 4},
    {"flare", 2, 454, 128, 128},
    {"flare_circle", 335, 2, 64, 64},
    {"gradient", 227, 2, 40, 40},
    {"hole", 269, 2, 64, 64},
    {"key-down", 104, 352, 100, 100},
    {"key-drop", 2, 302, 100, 100},
    {"key-left", 410, 252, 100, 100},
    {"key-mute", 308, 252, 100, 100},
    {"key-pause", 206, 252, 100, 100},
    {"key-right", 104, 250, 100, 100},
    {"key-rotate-left", 2, 200, 100, 100},
    {"key-rotate-right", 398, 150, 100, 100},
    {"key-unmute", 296, 150, 100, 100},
    {"mail", 166, 150, 128, 98},
    {"ray", 109, 2, 116, 32},
    {"ring", 336, 354, 128, 128},
    {"smokepuff", 206, 354, 128, 128},
    {"spiral", 262, 484, 175, 175},
    {"whitefade", 65, 2, 20, 20},
    {"whitefade_strong", 43, 2, 20, 20},
    {"whitesquare", 2, 24, 80, 80},
};

constexpr AtlasDescriptor kSheet1{"gfx/sheet1.png", 512, 1024, kSheet1Frames};

}  // namespace

int AtlasDescriptor::getFrameIndex(std::string_view name) const {
  // A linear, case-sensitive scan; of two equal names the first wins.
  for (size_t i = 0; i < sheet.size(); ++i) {
    if (sheet[i].name == name) return int(i) + 1;
  }
  return 0;
}

const AtlasFrame* AtlasDescriptor::frame(std::string_view name) const {
  const int index = getFrameIndex(name);
  // Position 0 means not found and must be caught before subtracting 1, or the index would wrap.
  return index > 0 ? &sheet[size_t(index) - 1] : nullptr;
}

const AtlasDescriptor& sheet1() {
  return kSheet1;
}

}  // namespace kx
