/*
 * Draws into an RGB byte buffer in memory and writes it out as a PNG. Lines and text both end in
 * the single-pixel setter, which drops whatever falls outside, so callers may draw past the edges.
 * Text comes from a small built-in bitmap font. Saving only reads the buffer, so drawing may go on
 * afterwards.
 */
#include "tools/assetgen/snd/probe_png.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/log.h"

namespace kx::snd {

namespace {
// Five rows of three pixels per glyph.
const char* glyph(char c) {
  // Each string lists the pixels from left to right, then top to bottom: T is 111 followed by four
  // rows of 010. Every entry needs 15 digits, as the text drawing reads that many.
  static const struct {
    char c;
    const char* rows;
  } font[] = {
      {'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"}, {'D', "110101101101110"},
      {'E', "111100110100111"}, {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
      {'I', "111010010010111"}, {'J', "001001001101010"}, {'K', "101101110101101"}, {'L', "100100100100111"},
      {'M', "101111111101101"}, {'N', "110101101101101"}, {'O', "010101101101010"}, {'P', "110101110100100"},
      {'Q', "010101101110011"}, {'R', "110101110101101"}, {'S', "011100010001110"}, {'T', "111010010010010"},
      {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"}, {'X', "101101010101101"},
      {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
      {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
      {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
      {'_', "000000000000111"}, {'.', "000000000000010"}, {'-', "000000111000000"},
  };
  // The cast matters: toupper is undefined for negative values, which plain char can hold for
  // bytes above 127.
  c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& g : font)
    if (g.c == c) return g.rows;
  return nullptr;
}
}  // namespace

void Canvas::set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // Rows are stored top down with three bytes per pixel; widening y first keeps the product out of
  // int range trouble on large canvases.
  uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void Canvas::vline(int x, int y0, int y1, uint8_t r, uint8_t g, uint8_t b) {
  // Ends may come in either order and are both drawn, so equal ends give one pixel.
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0; y <= y1; ++y) set(x, y, r, g, b);
}

void Canvas::text(int x, int y, const std::string& s, int scale, uint8_t r, uint8_t g, uint8_t b) {
  for (char c : s) {
    if (const char* rows = glyph(c))
      for (int i = 0; i < 15; ++i)
        if (rows[i] == '1')
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) set(x + (i % 3) * scale + dx, y + (i / 3) * scale + dy, r, g, b);
    // Three columns plus one of spacing: 8 pixels per character at scale 2. A character without a
    // glyph advances too and so leaves a blank.
    x += 4 * scale;
  }
}

bool Canvas::savePng(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    kx::diag("kx_sndprobe: cannot write " + path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so any failure in the calls below lands
  // in this branch, which frees the structures and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    kx::diag("kx_sndprobe: PNG encoding failed for " + path);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<uint8_t*>(&rgb[size_t(y) * width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here; the result is then
  // false without a message.
  return std::fclose(f) == 0;
}

}  // namespace kx::snd
