/*
 * Turns styled UTF-8 text into bitmaps and measurements through SDL_ttf. A style's font name
 * becomes a file, the file is mapped into memory once, and the mapping with a whole point size
 * gives an open font that measuring and drawing share. Rendering first looks in the weak cache
 * under a key of what shapes the pixels, and draws only on a miss. A name has to be registered
 * before a style uses it, or the fallback font is taken.
 */
#include "engine/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/log.h"

namespace kx {

Fonts::Fonts(std::string fontFolder) : folder_(std::move(fontFolder)) {
  if (!TTF_WasInit() && TTF_Init() != 0) diag(std::string("Cannot start the font renderer: ") + TTF_GetError());
  registerFont(kYanoneBold, "YanoneKaffeesatz-Bold.otf");
  // fileFor uses its lookup of this name unchecked as the fallback, so the registration must stay.
  registerFont(kDejaVuSans, "DejaVuSans.ttf");
}

Fonts::~Fonts() {
  // An open font goes on reading glyphs from its mapped file, so the fonts close before the
  // mappings go. Null entries are opens that failed.
  for (auto& [key, font] : open_)
    if (font) TTF_CloseFont(font);
  for (auto& [file, m] : mapped_)
    if (m.data) munmap(m.data, m.size);
}

void Fonts::registerFont(const std::string& name, const std::string& file) { files_[name] = file; }

std::string Fonts::fileFor(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    if (!warned_[name]) diag("Unknown font \"" + name + "\"; using DejaVu Sans");
    warned_[name] = true;
    it = files_.find(kDejaVuSans);
  }
  const std::string& f = it->second;
  // The folder is joined without a separator, so it must bring its own trailing slash.
  return (!f.empty() && f[0] == '/') ? f : folder_ + f;
}

namespace {

// Rounds to a whole size of at least 1: 17.4 gives 17, 17.5 gives 18 and 0.3 gives 1. Styles that
// round alike share an open font.
int pointSize(const TextStyle& style) {
  return std::max(1, int(std::lround(style.size)));
}

}  // namespace

// Tries each file once: a failure stays in the map with null data. The returned reference holds
// while other files are added, because map nodes do not move.
const Fonts::MappedFile& Fonts::mapped(const std::string& file) {
  auto [it, fresh] = mapped_.try_emplace(file);
  if (!fresh) return it->second;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // An empty file cannot be mapped, and SDL_RWFromConstMem takes the size as an int, hence both
  // bounds.
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX) {
    void* data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) it->second = {data, size_t(st.st_size)};
  }
  // The mapping outlives the descriptor.
  if (fd >= 0) close(fd);
  return it->second;
}

// Keyed by file, not name, so two names for one file share a font. A failed open is stored as null
// and reported once per file and size.
TTF_Font* Fonts::open(const TextStyle& style) {
  const std::string file = fileFor(style.font);
  const int size = pointSize(style);
  auto key = std::make_pair(file, size);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  const MappedFile& m = mapped(file);
  // The 1 hands the SDL_RWops to the font, which frees it on closing; the mapped bytes stay ours.
  // Without a mapping the file is opened by its path.
  TTF_Font* f = m.data ? TTF_OpenFontRW(SDL_RWFromConstMem(m.data, int(m.size)), 1, size)
                       : TTF_OpenFont(file.c_str(), size);
  if (!f) diag("Cannot open the font \"" + file + "\": " + TTF_GetError());
  open_[key] = f;
  return f;
}

// Measures a single line: neither the wrap width nor the one-pixel border of an embossed text is
// counted.
double Fonts::measure(const std::string& text, const TextStyle& style) {
  TTF_Font* f = open(style);
  int w = 0, h = 0;
  if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

double Fonts::lineHeight(const TextStyle& style) {
  TTF_Font* f = open(style);
  return f ? TTF_FontHeight(f) : style.size;
}

namespace {

// Colour c at coverage sa (0..1] over the pixel d.
uint32_t over(uint32_t d, float sa, Color c) {
  const float da = (d >> 24) / 255.0f;
  // Pixels hold colour not multiplied by alpha, so each channel is divided by the resulting alpha,
  // which sa > 0 keeps above zero. White at 0.5 over opaque black gives alpha 1 and channels of
  // 127.5, rounded to 128.
  const float oa = sa + da * (1 - sa);
  auto ch = [&](float s, int shift) {
    const float dc = ((d >> shift) & 0xFF) / 255.0f;
    return uint8_t(std::lround((s * sa + dc * da * (1 - sa)) / oa * 255.0f));
  };
  return packArgb(uint8_t(std::lround(oa * 255)), ch(c.r, 16), ch(c.g, 8), ch(c.b, 0));
}

// Draws `src` onto `dst` at (dx, dy) in a colour, using src's alpha as coverage.
void stamp(Bitmap& dst, const SDL_Surface* src, int dx, int dy, Color c) {
  // Over a clear pixel the result depends on the source's alpha alone: worked out once for each of
  // its 256 values, by the same arithmetic.
  std::array<uint32_t, 256> overClear{};
  for (uint32_t a = 1; a < 256; ++a)
    if (const float sa = a / 255.0f * c.a; sa > 0) overClear[a] = over(0, sa, c);
  const auto* sp = static_cast<const uint32_t*>(src->pixels);
  // SDL gives the pitch in bytes; both pitches are used here in pixels of four bytes.
  const int spitch = src->pitch / 4, dpitch = dst.pitchPixels();
  uint32_t* dp = dst.pixels();
  for (int y = 0; y < src->h; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= dst.height()) continue;
    for (int x = 0; x < src->w; ++x) {
      const int tx = x + dx;
      if (tx < 0 || tx >= dst.width()) continue;
      const uint32_t a = sp[y * spitch + x] >> 24;
      const float sa = a / 255.0f * c.a;
      if (sa <= 0) continue;
      uint32_t& d = dp[ty * dpitch + tx];
      d = d == 0 ? overClear[a] : over(d, sa, c);
    }
  }
}

}  // namespace

// Settings that cannot change the pixels are levelled out, so that such texts share a key:
// alignment without wrapping, and the colours of a plain text. A new style field that affects
// drawing must be added here, or differing texts would share a bitmap.
Fonts::Rendering Fonts::renderingOf(const std::string& text, const std::string& file, int size,
                                    const TextStyle& style) {
  Rendering r{text,          file, size, style.wrapWidth, style.wrapWidth > 0 ? style.align : TextAlign::left,
              style.embossed};
  if (style.embossed) {
    int i = 0;
    // Three colours of four parts fill the 12 entries exactly.
    for (const Color& c : {style.color, style.highlight, style.shadow})
      for (float v : {c.r, c.g, c.b, c.a}) r.colors[size_t(i++)] = v;
  }
  return r;
}

BitmapPtr Fonts::render(const std::string& text, const TextStyle& style) {
  if (text.empty()) return nullptr;
  const Rendering key = renderingOf(text, fileFor(style.font), pointSize(style), style);
  if (BitmapPtr shared = rendered_.find(key)) return shared;
  BitmapPtr out = renderAfresh(text, style);
  // A failure is not cached, so the next call tries again.
  if (out) rendered_.insert(key, out);
  return out;
}

BitmapPtr Fonts::renderAfresh(const std::string& text, const TextStyle& style) {
  TTF_Font* f = open(style);
  if (!f) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (style.wrapWidth > 0) {
    // The alignment is a setting of the shared font, so it is set before each wrapped text.
    TTF_SetFontWrappedAlign(f, style.align == TextAlign::center  ? TTF_WRAPPED_ALIGN_CENTER
                               : style.align == TextAlign::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_LEFT);
    // A width such as 0.4 would truncate to 0, which SDL_ttf takes as breaking at newlines only;
    // hence the minimum of 1.
    s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(std::max(1.0, style.wrapWidth)));
  } else {
    s = TTF_RenderUTF8_Blended(f, text.c_str(), white);
  }
  if (!s) {
    diag(std::string("Cannot render a text: ") + TTF_GetError());
    return nullptr;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return nullptr;
  // A wrapped text is as wide as its wrap width, so its alignment holds inside that box.
  const int w = style.wrapWidth > 0 ? std::max(argb->w, int(std::ceil(style.wrapWidth))) : argb->w;
  // With a wrap width of 200 and a surface 150 wide, centred text starts at 25 and right-aligned
  // text at 50.
  const int xoff = style.wrapWidth > 0 ? (style.align == TextAlign::center  ? (w - argb->w) / 2
                                          : style.align == TextAlign::right ? w - argb->w
                                                                            : 0)
                                       : 0;
  const int pad = style.embossed ? 1 : 0;
  BitmapPtr out = Bitmap::create(w + 2 * pad, argb->h + 2 * pad);
  if (out) {
    out->setDrawnOnly();
    if (style.embossed) {
      // The highlight lands one pixel right and down of the text and the shadow one pixel left and
      // up. The text is stamped last, so that it covers both.
      stamp(*out, argb, xoff + 2 * pad, 2 * pad, style.highlight);
      stamp(*out, argb, xoff, 0, style.shadow);
      stamp(*out, argb, xoff + pad, pad, style.color);
    } else {
      stamp(*out, argb, xoff, 0, {1, 1, 1, 1});
    }
    out->changed();
  }
  SDL_FreeSurface(argb);
  return out;
}

}  // namespace kx
