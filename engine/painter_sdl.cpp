#include "engine/painter_sdl.h"

#include <SDL.h>

#include <cmath>

#include "engine/log.h"

namespace kx {

namespace {

// A texture uploaded from a bitmap; destroyed with the bitmap unless the renderer went first.
// "premultiplied" is made on first use by a screen blend, which needs colours multiplied by alpha.
struct UploadedTexture {
  SDL_Texture* texture = nullptr;
  SDL_Texture* premultiplied = nullptr;
  std::weak_ptr<bool> rendererAlive;
  ~UploadedTexture() {
    if (rendererAlive.expired()) return;
    if (texture) SDL_DestroyTexture(texture);
    if (premultiplied) SDL_DestroyTexture(premultiplied);
  }
};

SDL_Texture* makePremultiplied(SDL_Renderer* renderer, const Bitmap& bitmap) {
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(bitmap.surface(), SDL_PIXELFORMAT_ARGB8888, 0);
  if (!copy) return nullptr;
  auto* p = static_cast<uint32_t*>(copy->pixels);
  const int pitch = copy->pitch / 4;
  for (int y = 0; y < copy->h; ++y)
    for (int x = 0; x < copy->w; ++x) {
      const uint32_t v = p[y * pitch + x];
      const uint32_t a = v >> 24;
      const uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
      p[y * pitch + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, copy);
  if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_FreeSurface(copy);
  return t;
}

SDL_BlendMode screenBlendMode() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                    SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_ADD);
}

Uint8 toByte(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer) : renderer_(renderer), alive_(std::make_shared<bool>(true)) {
  SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(one, nullptr, 0xFFFFFFFF);
  white_ = SDL_CreateTextureFromSurface(renderer_, one);
  SDL_FreeSurface(one);
  // Probe once whether this renderer accepts the custom "screen" blend.
  screenBlendWorks_ = white_ && SDL_SetTextureBlendMode(white_, screenBlendMode()) == 0;
  if (!screenBlendWorks_) diag("Renderer has no screen blending; screen draws add instead.");
}

SdlPainter::~SdlPainter() {
  alive_.reset();
  if (white_) SDL_DestroyTexture(white_);
  if (target_) SDL_DestroyTexture(target_);
}

// Its frames are always at the content's own size: the renderer scales them to the window.
void SdlPainter::beginFrame(int w, int h, double /*scale*/) {
  if (!target_ || w != w_ || h != h_) {
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) diag(std::string("Cannot create the frame texture: ") + SDL_GetError());
    w_ = w;
    h_ = h;
  }
  SDL_SetRenderTarget(renderer_, target_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void SdlPainter::setClip(const Bounds* clip) {
  clip_.reset();
  if (clip) clip_ = *clip;
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const int x0 = int(std::floor(clip->xMin)), y0 = int(std::floor(clip->yMin));
  const int x1 = int(std::ceil(clip->xMax)), y1 = int(std::ceil(clip->yMax));
  // SDL treats an empty clip rectangle as "no clip", so an empty clip becomes a one-pixel one
  // outside the frame.
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1};
  SDL_RenderSetClipRect(renderer_, &r);
}

SDL_Texture* SdlPainter::textureFor(const Bitmap& bitmap, bool premultiplied) {
  if (bitmap.backendOwner == this && bitmap.backendVersion == bitmap.version() && bitmap.backendTexture) {
    auto* up = static_cast<UploadedTexture*>(bitmap.backendTexture.get());
    if (!premultiplied) return up->texture;
    if (!up->premultiplied) up->premultiplied = makePremultiplied(renderer_, bitmap);
    return up->premultiplied;
  }
  auto up = std::make_shared<UploadedTexture>();
  up->texture = SDL_CreateTextureFromSurface(renderer_, bitmap.surface());
  // Scaled pictures (glows drawn many times their size) are smoothed, on the software renderer too.
  if (up->texture) SDL_SetTextureScaleMode(up->texture, SDL_ScaleModeLinear);
  up->rendererAlive = alive_;
  if (!up->texture) {
    diag(std::string("Cannot upload a picture: ") + SDL_GetError());
    return nullptr;
  }
  bitmap.backendTexture = up;
  bitmap.backendOwner = this;
  bitmap.backendVersion = bitmap.version();
  if (premultiplied) return textureFor(bitmap, true);
  return up->texture;
}

bool SdlPainter::applyBlend(SDL_Texture* tex, BlendMode mode, bool opaqueCopy) {
  SDL_BlendMode m = SDL_BLENDMODE_BLEND;
  switch (mode) {
    case BlendMode::normal: m = opaqueCopy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; break;
    case BlendMode::add: m = SDL_BLENDMODE_ADD; break;
    case BlendMode::multiply: m = SDL_BLENDMODE_MUL; break;
    case BlendMode::screen: m = screenBlendWorks_ ? screenBlendMode() : SDL_BLENDMODE_ADD; break;
  }
  return SDL_SetTextureBlendMode(tex, m) == 0;
}

void SdlPainter::draw(const DrawQuad& q) {
  if (q.tint.a <= 0 || !target_) return;
  // Screen blending takes the source colour as it is, so it draws from a premultiplied copy with the
  // opacity folded into the colour.
  const bool premultiply = q.blend == BlendMode::screen && screenBlendWorks_;
  SDL_Texture* tex = q.bitmap ? textureFor(*q.bitmap, premultiply) : white_;
  if (!tex) return;
  const Bounds src = q.bitmap ? q.src : Bounds{0, 0, 1, 1};
  const bool opaqueCopy = q.bitmap && q.bitmap->opaque() && q.tint.a >= 1.0f;
  Color c = q.tint;
  if (premultiply) c = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
  applyBlend(tex, q.blend, opaqueCopy && q.blend == BlendMode::normal);

  const Affine& t = q.transform;
  const bool axisAligned = std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && t.a > 0 && t.d > 0;
  if (axisAligned) {
    SDL_SetTextureColorMod(tex, toByte(c.r), toByte(c.g), toByte(c.b));
    SDL_SetTextureAlphaMod(tex, toByte(c.a));
    // Cut the quad to the clip here: SDL's software renderer works out the clipped part of a
    // scaled picture in whole source pixels, and loses a magnified picture whose cut part is less
    // than one of them.
    const Bounds full = t.mapBounds(q.dst);
    const Bounds d = clip_ ? full.intersect(*clip_) : full;
    if (d.empty()) return;
    const double sx = src.width() / full.width(), sy = src.height() / full.height();
    const Bounds s{src.xMin + (d.xMin - full.xMin) * sx, src.yMin + (d.yMin - full.yMin) * sy,
                   src.xMin + (d.xMax - full.xMin) * sx, src.yMin + (d.yMax - full.yMin) * sy};
    const SDL_FRect dr{float(d.xMin), float(d.yMin), float(d.width()), float(d.height())};
    const int sx0 = int(std::floor(s.xMin + 1e-6)), sy0 = int(std::floor(s.yMin + 1e-6));
    const SDL_Rect sr{sx0, sy0, std::max(1, int(std::ceil(s.xMax - 1e-6)) - sx0),
                      std::max(1, int(std::ceil(s.yMax - 1e-6)) - sy0)};
    SDL_RenderCopyF(renderer_, tex, &sr, &dr);
    return;
  }
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  int tw = 1, th = 1;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  const SDL_Color col{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  const Vec2 corners[4] = {{q.dst.xMin, q.dst.yMin}, {q.dst.xMax, q.dst.yMin}, {q.dst.xMax, q.dst.yMax},
                           {q.dst.xMin, q.dst.yMax}};
  const float u0 = float(src.xMin / tw), u1 = float(src.xMax / tw);
  const float v0 = float(src.yMin / th), v1 = float(src.yMax / th);
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = t.apply(corners[i]);
    v[i] = SDL_Vertex{SDL_FPoint{float(p.x), float(p.y)}, col, uv[i]};
  }
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, tex, v, 4, kIndices, 6);
}

void SdlPainter::endFrame() {
  SDL_RenderFlush(renderer_);
  haveFrame_ = true;
}

BitmapPtr SdlPainter::readFrame() {
  if (!haveFrame_ || !target_) return nullptr;
  BitmapPtr out = Bitmap::create(w_, h_);
  if (!out) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, target_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels(),
                           out->surface()->pitch) != 0) {
    diag(std::string("Cannot read the frame back: ") + SDL_GetError());
    SDL_SetRenderTarget(renderer_, previous);
    return nullptr;
  }
  SDL_SetRenderTarget(renderer_, previous);
  // The frame is opaque; alpha read back from some renderers is not meaningful.
  uint32_t* p = out->pixels();
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) p[y * out->pitchPixels() + x] |= 0xFF000000u;
  out->changed();
  return out;
}

}  // namespace kx
