// A picture in memory: 32-bit ARGB pixels with straight alpha, in an SDL surface.
// Painters upload it into textures of their own and keep them in the bitmap's backend slot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace kx {

class Bitmap {
 public:
  // A transparent picture of w × h pixels (at least 1 × 1).
  static std::shared_ptr<Bitmap> create(int w, int h);
  // Takes ownership of the surface, converting it to ARGB8888 when needed. nullptr on failure.
  static std::shared_ptr<Bitmap> adopt(SDL_Surface* surface);
  // A bitmap over pixels owned by someone else (rows pitchBytes apart), which must outlive it.
  static std::shared_ptr<Bitmap> view(uint32_t* pixels, int w, int h, int pitchBytes);
  // Reads a PNG or JPEG file; nullptr and a diagnostic line when it cannot be read.
  static std::shared_ptr<Bitmap> load(const std::string& path);

  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }
  uint32_t* pixels();
  const uint32_t* pixels() const;
  int pitchPixels() const;  // pixels per row, including padding
  uint32_t pixel(int x, int y) const;  // ARGB; 0 outside
  SDL_Surface* surface() const { return surface_; }

  // True when every pixel is fully opaque: a painter may copy it without blending.
  bool opaque() const { return opaque_; }
  // Whether the pixels are someone else's (see view).
  bool isView() const { return isView_; }
  // A picture made only to be drawn (a shape's raster, a rendered text), whose pixels nothing reads
  // back: a painter may premultiply them in place rather than keep a premultiplied copy beside them.
  void setDrawnOnly() { drawnOnly_ = true; }
  bool drawnOnly() const { return drawnOnly_; }
  // Whether a painter has premultiplied the pixels in place (until the next changed()).
  bool premultipliedInPlace() const { return premultiplied_; }
  void markPremultipliedInPlace() const { premultiplied_ = true; }
  // Call after changing pixels: recomputes opacity and drops uploaded textures.
  void changed();
  // The pixels' version, unique over the process: no two bitmaps (even one made where another was
  // freed) and no two states of one bitmap share it.
  uint64_t version() const { return version_; }

  bool savePng(const std::string& path) const;

  // Slot for the painter's uploaded copy; see Painter.
  mutable std::shared_ptr<void> backendTexture;
  mutable const void* backendOwner = nullptr;
  mutable uint64_t backendVersion = 0;

 private:
  explicit Bitmap(SDL_Surface* s);
  SDL_Surface* surface_ = nullptr;
  // The pixels of a picture made by create(), which the surface only points at.
  void* ownedPixels_ = nullptr;
  int w_ = 0, h_ = 0;
  bool opaque_ = false;
  bool isView_ = false;
  bool drawnOnly_ = false;
  mutable bool premultiplied_ = false;
  uint64_t version_ = nextVersion();
  static uint64_t nextVersion();
};

using BitmapPtr = std::shared_ptr<Bitmap>;

// Packs straight-alpha components (0..255) into ARGB8888.
inline uint32_t packArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

}  // namespace kx
