// A small RGB canvas for the probe's sheets: pixels, lines, 3x5 capitals, PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::snd {

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  Canvas(int w, int h) : width(w), height(h), rgb(size_t(w) * h * 3, 0) {}
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
  void vline(int x, int y0, int y1, uint8_t r, uint8_t g, uint8_t b);
  // Letters, digits, '_', '.', '-' and blanks, scaled by `scale`.
  void text(int x, int y, const std::string& s, int scale, uint8_t r, uint8_t g, uint8_t b);
  bool savePng(const std::string& path) const;
};

}  // namespace kx::snd
