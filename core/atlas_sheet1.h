// The two texture atlases of the game as data: every frame's name and rectangle and the size of the
// sheet picture. The picture generator draws into exactly these rectangles and the loader cuts the
// sheets with them, so the rectangles live in this one place.
#pragma once

#include <span>
#include <string_view>

namespace kx {

// One frame of an atlas, in pixels of the sheet picture.
struct AtlasFrame {
  std::string_view name;
  int x, y, width, height;
};

// An atlas descriptor: the sheet picture, its size and the frames in their fixed order.
struct AtlasDescriptor {
  std::string_view picture;  // path below the resource folder
  int sheetContentWidth, sheetContentHeight;
  std::span<const AtlasFrame> sheet;

  const std::span<const AtlasFrame>& getSheet() const { return sheet; }
  // 1-based position of the named frame, 0 when there is none.
  int getFrameIndex(std::string_view name) const;
  // The named frame, or nullptr.
  const AtlasFrame* frame(std::string_view name) const;
};

// Atlas 1: the game's images ("gfx/sheet1.png", 512 × 1024, 36 frames).
const AtlasDescriptor& sheet1();

}  // namespace kx
