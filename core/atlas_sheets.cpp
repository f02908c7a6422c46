/*
 * Builds a drawable sheet from an atlas descriptor; without a current engine the frames are still
 * named but no picture is loaded.
 */
#include "core/atlas_sheets.h"

namespace kx {

std::shared_ptr<ImageSheet> makeImageSheet(const AtlasDescriptor& descriptor) {
  auto sheet = std::make_shared<ImageSheet>();
  if (Engine* e = Engine::current()) sheet->bitmap = e->loadBitmap(std::string(descriptor.picture));
  // Sizes become far edges: "beam" at 401, 2 with 64 × 64 gives 401, 2, 465, 66.
  for (const AtlasFrame& f : descriptor.getSheet())
    sheet->frames.push_back({std::string(f.name), Bounds{double(f.x), double(f.y), double(f.x + f.width),
                                                         double(f.y + f.height)}});
  return sheet;
}

}  // namespace kx
