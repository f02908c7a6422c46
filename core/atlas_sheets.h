// Image sheets cut from the atlas pictures by their descriptors.
#pragma once

#include "core/atlas_sheet1.h"
#include "core/atlas_sheet2.h"
#include "engine/engine.h"

namespace kx {

// Reads the descriptor's picture (below the resource folder) and names its frames. A missing
// picture gives a sheet without a bitmap, whose frames draw nothing.
std::shared_ptr<ImageSheet> makeImageSheet(const AtlasDescriptor& descriptor);

}  // namespace kx
