// The brick catalogue and the cell sprite: the game builds its bricks from them, and the title's
// falling bricks use the same catalogue and sprites.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/display.h"

namespace kx {

// A brick of the catalogue, placed in the well: cell i sits at (c + cs[i], r + rs[i]).
struct BrickRecord {
  int pieces = 0;
  int typ = 0;  // catalogue index, 1-based
  int c = 0, r = 0;
  std::vector<int> cs, rs;
  Color color{1, 1, 1, 1};
  int rot = 1;  // the pivot cell's number, 1-based
};

// One cell of the well (and of previews and decorations): a shadow and a face tinted with the
// cell's colour. `filled` is the grid's flag; the sprite's visibility is separate.
class CellSprite : public Group {
 public:
  void setColor(Color c);
  Color getColor() const { return color_; }
  bool filled = false;
  ImagePtr shadow, face;

 private:
  Color color_{1, 1, 1, 1};
};
using CellSpritePtr = std::shared_ptr<CellSprite>;

// The brick of catalogue entry `index` (1-based) at (0, 0); a missing or malformed entry gives a
// record of no pieces and one diagnostic line.
BrickRecord getBrickData(int index);

// A cell sprite tinted `color`, put into `parent` (or onto the stage); `centred` anchors both
// pictures at their centres, `shadowOffset` defaults to a tenth of a cell.
CellSpritePtr createSquareSprite(std::optional<Color> color = {}, const GroupPtr& parent = nullptr,
                                 bool centred = false, std::optional<double> shadowOffset = {});

}  // namespace kx
