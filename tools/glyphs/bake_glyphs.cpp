// Bakes the label and print fonts into assets/glyphs.bin: FreeType glyph images and HarfBuzz
// advances and kerning, loaded exactly as SDL2_ttf 2.20 loads them for TTF_RenderUTF8_Blended
// (anti-aliased pixmaps) and TTF_RenderUTF8_Solid (hard-edged bitmaps).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every font the window layout uses: em in pixels, bold.
constexpr struct {
  int pixels;
  bool bold;
} kFonts[] = {{21, true}, {21, false}, {19, true}, {13, true}, {13, false}};
constexpr int kFirst = 32, kLast = 126;
constexpr FT_Int32 kLoad = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

int Floor64(long v) { return static_cast<int>((v & -64) / 64); }
int Ceil64(long v) { return Floor64(v + 63); }

class Writer {
 public:
  void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(int v) {
    if (v < 0 || v > 0xFFFF) throw std::runtime_error("value out of 16 bits: " + std::to_string(v));
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void I16(int v) {
    if (v < -32768 || v > 32767) throw std::runtime_error("value out of 16 bits: " + std::to_string(v));
    U16(v & 0xFFFF);
  }
  void I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8((u >> (8 * i)) & 0xFF);
  }
  std::vector<uint8_t> bytes;
};

void Check(FT_Error e, const char* what) {
  if (e) throw std::runtime_error(std::string(what) + " failed: FreeType error " + std::to_string(e));
}

// One glyph image as SDL2_ttf keeps it: an empty width empties the rows too.
void WriteImage(Writer& w, const FT_GlyphSlot slot, bool mono) {
  const FT_Bitmap& b = slot->bitmap;
  const int width = static_cast<int>(b.width);
  const int rows = width == 0 ? 0 : static_cast<int>(b.rows);
  if (rows && b.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY))
    throw std::runtime_error("unexpected pixel mode");
  w.I16(slot->bitmap_left);
  w.I16(slot->bitmap_top);
  w.U16(width);
  w.U16(rows);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* row = b.buffer + y * b.pitch;
    if (mono) {
      for (int x = 0; x < (width + 7) / 8; ++x) w.U8(row[x]);
    } else {
      for (int x = 0; x < width; ++x) w.U8(row[x]);
    }
  }
}

struct Shaped {
  std::vector<hb_codepoint_t> glyphs;
  std::vector<hb_glyph_position_t> positions;
};

// Shapes as SDL2_ttf does: left to right, script unknown, no language, no features.
Shaped Shape(hb_font_t* font, const std::string& text) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
  hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  Shaped s;
  for (unsigned i = 0; i < count; ++i) {
    s.glyphs.push_back(info[i].codepoint);
    s.positions.push_back(pos[i]);
  }
  hb_buffer_destroy(buffer);
  return s;
}

void BakeFont(Writer& w, FT_Library library, const std::string& file, int pixels, bool bold) {
  FT_Face face = nullptr;
  Check(FT_New_Face(library, file.c_str(), 0, &face), "FT_New_Face");
  Check(FT_Select_Charmap(face, FT_ENCODING_UNICODE), "FT_Select_Charmap");
  Check(FT_Set_Char_Size(face, 0, pixels * 64, 0, 0), "FT_Set_Char_Size");
  hb_font_t* hb = hb_ft_font_create(face, nullptr);
  hb_ft_font_set_load_flags(hb, kLoad);
  hb_ft_font_changed(hb);

  const FT_Fixed scale = face->size->metrics.y_scale;
  w.U8(pixels);
  w.U8(bold ? 1 : 0);
  w.I16(Ceil64(FT_MulFix(face->ascender, scale)));
  w.I16(Ceil64(FT_MulFix(face->ascender - face->descender, scale)));

  // Glyphs 32..126, then the missing-glyph box for every other byte.
  std::vector<int> advances;
  std::vector<unsigned> indices;
  w.U16(kLast - kFirst + 2);
  for (int c = kFirst; c <= kLast + 1; ++c) {
    const std::string text(1, c <= kLast ? static_cast<char>(c) : '\x7f');
    const Shaped one = Shape(hb, text);
    if (one.glyphs.size() != 1) throw std::runtime_error("one character gave several glyphs");
    const unsigned index = c <= kLast ? one.glyphs[0] : 0;
    if (c <= kLast && index != FT_Get_Char_Index(face, static_cast<FT_ULong>(c)))
      throw std::runtime_error("shaping substituted a glyph");
    const hb_glyph_position_t& p = one.positions[0];
    if (p.x_offset || p.y_offset || p.y_advance) throw std::runtime_error("a glyph with an offset");
    int advance = p.x_advance;
    if (c > kLast) advance = static_cast<int>(hb_font_get_glyph_h_advance(hb, 0));
    advances.push_back(advance);
    indices.push_back(index);
    w.I32(advance);

    // The box the text surface is measured by: the preset bitmap of a plain load.
    Check(FT_Load_Glyph(face, index, kLoad), "FT_Load_Glyph");
    int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
    int width = static_cast<int>(face->glyph->bitmap.width), rows = static_cast<int>(face->glyph->bitmap.rows);
    if (left == 0 && top == 0 && width == 0 && rows == 0) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      const int minx = Floor64(m.horiBearingX), maxx = Ceil64(m.horiBearingX + m.width);
      const int maxy = Floor64(m.horiBearingY), miny = maxy - Ceil64(m.height);
      left = minx;
      top = maxy;
      rows = maxy - miny;
      width = maxx - minx;
    }
    w.I16(left);
    w.I16(top);
    w.U16(width);
    w.U16(rows);

    Check(FT_Load_Glyph(face, index, kLoad | FT_LOAD_COLOR), "FT_Load_Glyph");
    Check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), "FT_Render_Glyph");
    WriteImage(w, face->glyph, false);
    Check(FT_Load_Glyph(face, index, kLoad), "FT_Load_Glyph");
    Check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), "FT_Render_Glyph");
    WriteImage(w, face->glyph, true);
  }

  // Kerning: shaping a pair moves the first glyph's advance by one part and both the offset and
  // the advance of the second glyph by another; each pair of neighbours adds its own parts.
  // Nothing else may happen to a pair (no ligature, no vertical move): that is checked here,
  // and the sum over neighbours is checked on random strings below.
  std::vector<std::pair<int, int>> kern((kLast - kFirst + 1) * (kLast - kFirst + 1));
  const auto kernOf = [&](int a, int b) -> std::pair<int, int>& { return kern[(a - kFirst) * (kLast - kFirst + 1) + b - kFirst]; };
  Writer kerns;
  int count = 0;
  for (int a = kFirst; a <= kLast; ++a) {
    for (int b = kFirst; b <= kLast; ++b) {
      const Shaped pair = Shape(hb, std::string{static_cast<char>(a), static_cast<char>(b)});
      if (pair.glyphs.size() != 2 || pair.glyphs[0] != indices[a - kFirst] || pair.glyphs[1] != indices[b - kFirst])
        throw std::runtime_error(std::string("the pair '") + char(a) + char(b) + "' changes its glyphs");
      const hb_glyph_position_t &first = pair.positions[0], &second = pair.positions[1];
      const int part1 = first.x_advance - advances[a - kFirst], part2 = second.x_offset;
      if (first.x_offset || first.y_offset || first.y_advance || second.y_offset || second.y_advance ||
          second.x_advance - advances[b - kFirst] != part2)
        throw std::runtime_error(std::string("the pair '") + char(a) + char(b) + "' moves otherwise than by kerning");
      if (part1 == 0 && part2 == 0) continue;
      kernOf(a, b) = {part1, part2};
      kerns.U8(a);
      kerns.U8(b);
      kerns.I16(part1);
      kerns.I16(part2);
      ++count;
    }
  }
  uint32_t seed = 12345;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    const int length = 1 + static_cast<int>((seed >> 16) % 24);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(kFirst + (seed >> 16) % (kLast - kFirst + 1));
    }
    const Shaped shaped = Shape(hb, text);
    if (shaped.glyphs.size() != text.size()) throw std::runtime_error("'" + text + "' changes its glyphs");
    for (size_t i = 0; i < text.size(); ++i) {
      const int c = text[i];
      int offset = 0, advance = advances[c - kFirst];
      if (i > 0) {
        offset = kernOf(text[i - 1], c).second;
        advance += offset;
      }
      if (i + 1 < text.size()) advance += kernOf(c, text[i + 1]).first;
      const hb_glyph_position_t& p = shaped.positions[i];
      if (p.x_offset != offset || p.x_advance != advance || p.y_offset || p.y_advance)
        throw std::runtime_error("'" + text + "' is not shaped by its neighbouring pairs");
    }
  }
  w.U16(count);
  w.bytes.insert(w.bytes.end(), kerns.bytes.begin(), kerns.bytes.end());
  std::fprintf(stderr, "bake_glyphs: %d px %s: %d kerning pairs\n", pixels, bold ? "bold" : "regular", count);
  hb_font_destroy(hb);
  FT_Done_Face(face);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bake_glyphs FONT_DIR OUT\n  FONT_DIR holds LiberationSans-Regular.ttf and -Bold.ttf\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    FT_Library library = nullptr;
    Check(FT_Init_FreeType(&library), "FT_Init_FreeType");
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    const std::string made = "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
                             std::to_string(patch) + ", HarfBuzz " + hb_version_string();
    Writer w;
    for (char c : std::string("VXGLYPH1")) w.U8(c);
    w.U16(static_cast<int>(made.size()));
    for (char c : made) w.U8(c);
    w.U16(static_cast<int>(std::size(kFonts)));
    for (const auto& f : kFonts)
      BakeFont(w, library, dir + (f.bold ? "/LiberationSans-Bold.ttf" : "/LiberationSans-Regular.ttf"), f.pixels,
               f.bold);
    FT_Done_FreeType(library);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    std::fprintf(stderr, "bake_glyphs: %zu bytes from %s\n", w.bytes.size(), made.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bake_glyphs: %s\n", e.what());
    return 1;
  }
}
