/*
 * Wraps 32-bit ARGB pixels in an SDL surface, whether the memory is allocated here, borrowed or
 * taken over from SDL. A file is decoded and then goes through adopt(), and each factory ends in
 * the private constructor, which runs changed() to set opacity and version. Code that writes
 * pixels later must call changed() again, or both stay stale along with the texture in the backend
 * slot.
 */
#include "engine/bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdlib>

#include "engine/log.h"

namespace kx {

Bitmap::Bitmap(SDL_Surface* s) : surface_(s), w_(s->w), h_(s->h) { changed(); }

Bitmap::~Bitmap() {
  backendTexture.reset();
  // SDL leaves pixels alone that a surface was merely pointed at, so create()'s buffer is freed
  // separately, after the surface using it. For other bitmaps ownedPixels_ is null and free() does
  // nothing.
  SDL_FreeSurface(surface_);
  std::free(ownedPixels_);
}

std::shared_ptr<Bitmap> Bitmap::create(int w, int h) {
  // Clamped before the size_t casts, which would turn a negative size into a huge one.
  w = std::max(1, w);
  h = std::max(1, h);
  // Zeroed by calloc, which for a large picture maps fresh pages from the system and writes none of
  // them: each page is then first touched by whoever draws it, in parallel when that is a band of a
  // shape raster or of the painter's frame. (SDL zeroes a surface it allocates itself, page by page
  // on one thread: ~4 ms for 720 × 1280 here.)
  void* pixels = std::calloc(size_t(w) * size_t(h), 4);
  SDL_Surface* s = pixels
                       ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888)
                       : nullptr;
  if (!s) {
    diag(std::string("Bitmap: cannot create a surface: ") + (pixels ? SDL_GetError() : "out of memory"));
    std::free(pixels);
    return nullptr;
  }
  auto bitmap = std::shared_ptr<Bitmap>(new Bitmap(s));
  bitmap->ownedPixels_ = pixels;
  return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::view(uint32_t* pixels, int w, int h, int pitchBytes) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitchBytes, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    diag(std::string("Bitmap: cannot make a view of pixels: ") + SDL_GetError());
    return nullptr;
  }
  auto bitmap = std::shared_ptr<Bitmap>(new Bitmap(s));
  bitmap->isView_ = true;
  return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::adopt(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    // The source is released even if conversion failed: the caller gives it up either way.
    SDL_FreeSurface(surface);
    if (!converted) {
      diag(std::string("Bitmap: cannot convert a surface: ") + SDL_GetError());
      return nullptr;
    }
    surface = converted;
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
  return std::shared_ptr<Bitmap>(new Bitmap(surface));
}

std::shared_ptr<Bitmap> Bitmap::load(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    diag("Cannot read the picture \"" + path + "\": " + IMG_GetError());
    return nullptr;
  }
  return adopt(s);
}

uint32_t* Bitmap::pixels() { return static_cast<uint32_t*>(surface_->pixels); }
const uint32_t* Bitmap::pixels() const { return static_cast<const uint32_t*>(surface_->pixels); }
// SDL's pitch is in bytes: 416 gives 104 pixels per row, so pixel(3, 2) reads index 2 * 104 + 3 =
// 211.
int Bitmap::pitchPixels() const { return surface_->pitch / 4; }

uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  return pixels()[y * pitchPixels() + x];
}

uint64_t Bitmap::nextVersion() {
  // Atomic, so threads creating bitmaps at once get distinct numbers. Counting starts at 1, so
  // backendVersion's initial 0 matches no bitmap.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void Bitmap::changed() {
  premultiplied_ = false;
  opaque_ = true;
  const int pitch = pitchPixels();
  const uint32_t* p = pixels();
  // Stops at the first pixel whose alpha is below 255; only an opaque picture is scanned whole.
  for (int y = 0; y < h_ && opaque_; ++y)
    for (int x = 0; x < w_; ++x)
      if ((p[y * pitch + x] >> 24) != 0xFF) {
        opaque_ = false;
        break;
      }
  version_ = nextVersion();
  backendTexture.reset();
  backendOwner = nullptr;
}

bool Bitmap::savePng(const std::string& path) const {
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    diag("Cannot write the picture \"" + path + "\": " + IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace kx
