#include "core/bricks.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace kx {

namespace {

// A whole number, or nullopt for anything else ("", "1x", "9999999999").
std::optional<int> toInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> toInts(const std::string& field) {
  auto pieces = explode(" ", field);
  if (!pieces) return std::nullopt;
  std::vector<int> out;
  for (const std::string& piece : *pieces) {
    auto n = toInt(piece);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// Scales a picture to w × h units; an empty picture (a frame that is missing) keeps its scale.
void stretchTo(const ImagePtr& image, double w, double h) {
  if (image->width() > 0 && image->height() > 0) {
    image->xScale = w / image->width();
    image->yScale = h / image->height();
  }
}

}  // namespace

// [SECTION] Catalogue

BrickRecord getBrickData(int index) {
  BrickRecord brick;
  brick.typ = index;
  if (index < 1 || index > int(brickData.size())) {
    diag("getBrickData(): no catalogue entry " + std::to_string(index));
    return brick;
  }
  auto fields = explode("|", brickData[size_t(index) - 1]);
  std::optional<std::vector<int>> cs, rs;
  std::optional<int> colour, pivot;
  if (fields && fields->size() == 4) {
    cs = toInts((*fields)[0]);
    rs = toInts((*fields)[1]);
    colour = toInt((*fields)[2]);
    pivot = toInt((*fields)[3]);
  }
  if (!cs || !rs || !colour || !pivot || cs->size() != rs->size()) {
    diag("getBrickData(): catalogue entry " + std::to_string(index) + " is malformed: " +
         brickData[size_t(index) - 1]);
    return brick;
  }
  brick.pieces = int(cs->size());
  brick.cs = std::move(*cs);
  brick.rs = std::move(*rs);
  // Entry 18 has colour 0 and pivot 0: it keeps white and pivots on its one cell.
  if (*colour >= 1 && *colour <= int(brickColors.size())) brick.color = brickColors[size_t(*colour) - 1];
  brick.rot = std::clamp(*pivot, 1, std::max(1, brick.pieces));
  return brick;
}

// [SECTION] Cell sprites

void CellSprite::setColor(Color c) {
  color_ = c;
  if (face) face->setTint(c);
}

CellSpritePtr createSquareSprite(std::optional<Color> color, const GroupPtr& parent, bool centred,
                                 std::optional<double> shadowOffset) {
  auto sprite = std::make_shared<CellSprite>();
  if (parent) parent->insert(sprite);
  else if (Engine* engine = Engine::current()) engine->stage()->insert(sprite);

  const double anchor = centred ? 0.5 : 0;
  const double offset = shadowOffset.value_or(0.1 * squareW);
  sprite->shadow = newImageFrame(sprite, atlas1(), "brickshadow", offset, offset);
  sprite->shadow->anchorX = sprite->shadow->anchorY = anchor;
  stretchTo(sprite->shadow, 1.3 * squareW, 1.3 * squareW);
  sprite->shadow->alpha = 0.65;

  // The design is read now, so a changed setting shows from the next game on.
  sprite->face = newImageFrame(sprite, atlas1(), "brick" + std::to_string(Options.brickStyle));
  sprite->face->anchorX = sprite->face->anchorY = anchor;
  stretchTo(sprite->face, squareW, squareW);
  if (color) sprite->setColor(*color);
  return sprite;
}

}  // namespace kx
