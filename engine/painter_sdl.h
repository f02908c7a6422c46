// Painter on an SDL renderer: the window's renderer (GPU or software) or a software renderer on a
// surface for the headless backend. Every frame is drawn into a target texture of the frame's size.
#pragma once

#include <memory>
#include <optional>

#include "engine/painter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kx {

class SdlPainter : public Painter {
 public:
  // Does not take ownership of the renderer; it must outlive the painter.
  explicit SdlPainter(SDL_Renderer* renderer);
  ~SdlPainter() override;

  void beginFrame(int w, int h, double scale = 1) override;
  void setClip(const Bounds* clip) override;
  void draw(const DrawQuad& quad) override;
  void prepare(const Bitmap& bitmap) override { textureFor(bitmap, false); }
  void endFrame() override;
  BitmapPtr readFrame() override;
  bool hasScreenBlend() const override { return screenBlendWorks_; }
  int frameWidth() const override { return w_; }
  int frameHeight() const override { return h_; }

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Texture* target() const { return target_; }

 private:
  SDL_Texture* textureFor(const Bitmap& bitmap, bool premultiplied);
  bool applyBlend(SDL_Texture* tex, BlendMode mode, bool opaqueCopy);

  SDL_Renderer* renderer_;
  SDL_Texture* target_ = nullptr;
  SDL_Texture* white_ = nullptr;
  int w_ = 0, h_ = 0;
  std::optional<Bounds> clip_;
  bool screenBlendWorks_ = true;
  bool haveFrame_ = false;
  // Textures handed to bitmaps check this before destroying themselves, so a bitmap that outlives
  // the painter (and its renderer) never touches a freed texture.
  std::shared_ptr<bool> alive_;
};

}  // namespace kx
