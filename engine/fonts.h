// Named fonts and text rasterisation (SDL_ttf). Font names map to font files; fonts are opened once
// per size and kept for the engine's life.
#pragma once

#include <array>
#include <compare>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/bitmap.h"
#include "engine/display.h"
#include "engine/weak_cache.h"

typedef struct _TTF_Font TTF_Font;

namespace kx {

class Fonts {
 public:
  // Names of the fonts every build has.
  static constexpr const char* kYanoneBold = "Font_YanoneKaffeesatz-Bold";
  static constexpr const char* kDejaVuSans = "DejaVuSans";

  explicit Fonts(std::string fontFolder);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Maps a font name to a file (a path relative to the font folder, or absolute).
  void registerFont(const std::string& name, const std::string& file);
  // The file a name stands for; unknown names fall back to DejaVu Sans with one diagnostic line.
  std::string fileFor(const std::string& name);

  // White text (embossed texts in their own colours) as a bitmap; nullptr for an empty text or when
  // the font cannot be opened. Texts that would come out alike share one bitmap (an outlined text is
  // a dozen copies of one text in different tints), so it must not be drawn on.
  BitmapPtr render(const std::string& text, const TextStyle& style);
  // Width in units of one line of text, as drawn.
  double measure(const std::string& text, const TextStyle& style);
  double lineHeight(const TextStyle& style);

 private:
  TTF_Font* open(const TextStyle& style);
  BitmapPtr renderAfresh(const std::string& text, const TextStyle& style);
  // A font file mapped into memory, or nothing (data null) when it cannot be. Read from the file
  // itself, FreeType seeks and reads for every glyph it loads: opening a size and drawing a text
  // took about twice as long.
  struct MappedFile {
    void* data = nullptr;
    size_t size = 0;
  };
  const MappedFile& mapped(const std::string& file);
  std::string folder_;
  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, int>, TTF_Font*> open_;
  // Unmapped after every font is closed.
  std::map<std::string, MappedFile> mapped_;
  std::map<std::string, bool> warned_;

  // What decides the pixels of a rendered text.
  struct Rendering {
    std::string text, file;
    int size = 0;
    double wrapWidth = 0;
    TextAlign align = TextAlign::left;
    bool embossed = false;
    // The three colours of an embossed text; a plain one is white whatever its tint.
    std::array<float, 12> colors{};
    auto operator<=>(const Rendering&) const = default;
  };
  static Rendering renderingOf(const std::string& text, const std::string& file, int size,
                               const TextStyle& style);
  // Held weakly: a bitmap goes with the last text that shows it.
  WeakCache<Rendering, Bitmap> rendered_;
};

}  // namespace kx
