// Atlas 2: the big-text font ("gfx/sheet2.png", 512 × 512), one glyph frame per character, named by
// the character's code in decimal ("65" for A, "196" for Ä). Frame "32" (space) is empty.
#pragma once

#include <string_view>

#include "core/atlas_sheet1.h"

namespace kx {

const AtlasDescriptor& sheet2();

// The character a glyph frame stands for (its code, 0..255), or -1 for a name that is not a code.
int atlasGlyphCode(std::string_view frameName);

}  // namespace kx
