// Lookup of the embedded files by name.
#include "assets.h"

// Declares each embedded file's begin and end symbols with C linkage, so the names are not mangled
// and match the symbols defined elsewhere in the link.
#define VORLIX_ASSET(name)                  \
  extern "C" const uint8_t name##_begin[]; \
  extern "C" const uint8_t name##_end[];
VORLIX_ASSET(vorlix_typ0)
VORLIX_ASSET(vorlix_typ1)
VORLIX_ASSET(vorlix_typ2)
VORLIX_ASSET(vorlix_typ3)
VORLIX_ASSET(vorlix_titl)
VORLIX_ASSET(vorlix_icon)
VORLIX_ASSET(vorlix_glyphs)
#undef VORLIX_ASSET

namespace vorlix {

std::span<const uint8_t> AssetBytes(Asset asset) {
// The size is the distance from the begin symbol to the end symbol.
#define VORLIX_SPAN(name) std::span<const uint8_t>(name##_begin, static_cast<size_t>(name##_end - name##_begin))
  switch (asset) {
    case Asset::Typ0: return VORLIX_SPAN(vorlix_typ0);
    case Asset::Typ1: return VORLIX_SPAN(vorlix_typ1);
    case Asset::Typ2: return VORLIX_SPAN(vorlix_typ2);
    case Asset::Typ3: return VORLIX_SPAN(vorlix_typ3);
    case Asset::Titl: return VORLIX_SPAN(vorlix_titl);
    case Asset::Icon: return VORLIX_SPAN(vorlix_icon);
    case Asset::Glyphs: return VORLIX_SPAN(vorlix_glyphs);
  }
#undef VORLIX_SPAN
  // Reached only for a value outside the enum; the result is an empty span.
  return {};
}

const char* AssetName(Asset asset) {
  switch (asset) {
    case Asset::Typ0: return "typ0";
    case Asset::Typ1: return "typ1";
    case Asset::Typ2: return "typ2";
    case Asset::Typ3: return "typ3";
    case Asset::Titl: return "titl";
    case Asset::Icon: return "icon";
    case Asset::Glyphs: return "glyphs";
  }
  // "?" is returned for a value outside the enum.
  return "?";
}

}  // namespace vorlix
