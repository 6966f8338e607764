// The one drawing operation: a source-copy rectangle stretch with AND-combining shrink.
#pragma once
#include "surface.h"

namespace vorlix {

struct Rect {
  int32_t x, y, width, height;
};

// Copies src's rectangle onto dst's rectangle, scaling where the sizes differ: an enlargement
// repeats source rows and columns, a shrink ANDs each dropped source pixel into the kept one it
// falls on. dst and src may be the same surface (the whole source is read before any write).
// Destination pixels outside dst are dropped; those whose source lies outside src keep their colour.
void TileCopy(Surface& dst, Rect to, const Surface& src, Rect from);

}  // namespace vorlix
