#include "engine/display.h"

#include <cmath>
#include <optional>

#include "engine/engine.h"
#include "engine/fonts.h"
#include "engine/log.h"
#include "engine/painter.h"
#include "engine/raster.h"

namespace kx {

namespace {

Color withOpacity(Color c, float opacity) { return {c.r, c.g, c.b, c.a * opacity}; }

Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// [SECTION] DisplayObject

const char* DisplayObject::kindName(Kind k) {
  switch (k) {
    case Kind::group: return "group";
    case Kind::image: return "image";
    case Kind::rect: return "rect";
    case Kind::roundedRect: return "roundedRect";
    case Kind::line: return "line";
    case Kind::text: return "text";
  }
  return "?";
}

double DisplayObject::getProp(Prop p) const {
  switch (p) {
    case Prop::x: return x;
    case Prop::y: return y;
    case Prop::xScale: return xScale;
    case Prop::yScale: return yScale;
    case Prop::alpha: return alpha;
    case Prop::rotation: return rotation;
    case Prop::width: return width();
    case Prop::height: return height();
    case Prop::fillX:
    case Prop::fillY:
      if (kind_ == Kind::rect || kind_ == Kind::roundedRect) {
        const auto* tf = std::get_if<TextureFill>(&static_cast<const Shape*>(this)->fill());
        if (tf) return p == Prop::fillX ? tf->offsetX : tf->offsetY;
      }
      return 0;
  }
  return 0;
}

void DisplayObject::setProp(Prop p, double v) {
  switch (p) {
    case Prop::x: x = v; break;
    case Prop::y: y = v; break;
    case Prop::xScale: xScale = v; break;
    case Prop::yScale: yScale = v; break;
    case Prop::alpha: alpha = v; break;
    case Prop::rotation: rotation = v; break;
    case Prop::width: setWidth(v); break;
    case Prop::height: setHeight(v); break;
    case Prop::fillX:
    case Prop::fillY:
      if (kind_ == Kind::rect || kind_ == Kind::roundedRect) {
        auto* s = static_cast<Shape*>(this);
        const auto* tf = std::get_if<TextureFill>(&s->fill());
        if (tf) s->setFillOffset(p == Prop::fillX ? v : tf->offsetX, p == Prop::fillY ? v : tf->offsetY);
      }
      break;
  }
}

void DisplayObject::markRemoved() {
  removed_ = true;
  touch_ = nullptr;
  tap_ = nullptr;
  if (kind_ == Kind::group)
    for (auto& c : static_cast<Group*>(this)->children_) c->markRemoved();
}

void DisplayObject::removeSelf() {
  if (removed_) return;
  // Keep this object alive until the call returns: the parent may hold the last reference.
  auto keep = shared_from_this();
  if (parent_) parent_->detach(this);
  markRemoved();
}

void DisplayObject::toFront() {
  // A removed object keeps its place: taking it out would only lose it from its removed group.
  if (!parent_ || removed_) return;
  auto keep = shared_from_this();
  Group* p = parent_;
  p->detach(this);
  p->insert(keep);
}

void DisplayObject::toBack() {
  if (!parent_ || removed_) return;
  auto keep = shared_from_this();
  Group* p = parent_;
  p->detach(this);
  p->insert(0, keep);
}

Bounds DisplayObject::localBox() const { return anchoredBox(width(), height()); }

Affine DisplayObject::localTransform() const {
  return Affine::translate(x, y) * Affine::rotateDegrees(rotation) * Affine::scale(xScale, yScale);
}

Affine DisplayObject::contentTransform() const {
  Affine t = localTransform();
  for (const Group* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
  return t;
}

Bounds DisplayObject::contentBounds() const { return contentTransform().mapBounds(localBox()); }

Vec2 DisplayObject::localToContent(double lx, double ly) const { return contentTransform().apply({lx, ly}); }

Vec2 DisplayObject::contentToLocal(double cx, double cy) const {
  return contentTransform().inverse().apply({cx, cy});
}

// [SECTION] Group

Group::~Group() {
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(const DisplayObjectPtr& child) { insert(children_.size(), child); }

void Group::insert(size_t index, const DisplayObjectPtr& child) {
  if (!child || child->removed()) {
    diag("Group::insert: the object is missing or was removed");
    return;
  }
  for (const DisplayObject* p = this; p; p = p->parent_)
    if (p == child.get()) {
      diag("Group::insert: a group cannot hold itself or its ancestors");
      return;
    }
  auto keep = child;
  if (child->parent_) child->parent_->detach(child.get());
  if (removed()) {
    // Whatever goes into a removed group is removed with it.
    child->markRemoved();
    return;
  }
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + long(index), keep);
  keep->parent_ = this;
}

DisplayObjectPtr Group::childAt(size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

int Group::indexOf(const DisplayObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return int(i);
  return -1;
}

void Group::detach(DisplayObject* child) {
  const int i = indexOf(child);
  if (i < 0) return;
  child->parent_ = nullptr;
  children_.erase(children_.begin() + i);
}

Bounds Group::localBox() const {
  bool any = false;
  Bounds b;
  for (const auto& c : children_) {
    const Bounds cb = c->localTransform().mapBounds(c->localBox());
    b = any ? b.unite(cb) : cb;
    any = true;
  }
  return b;
}

// [SECTION] Image

Image::Image(BitmapPtr bitmap, Bounds frame)
    : DisplayObject(Kind::image), bitmap_(std::move(bitmap)), frame_(frame) {
  if (frame_.empty() && bitmap_) frame_ = {0, 0, double(bitmap_->width()), double(bitmap_->height())};
  w_ = frame_.width();
  h_ = frame_.height();
}

void Image::draw(Painter& painter, const Affine& toFrame, float opacity) const {
  if (!bitmap_) return;
  painter.draw({bitmap_.get(), frame_, localBox(), toFrame, withOpacity(tint_, opacity), blendMode});
}

// [SECTION] Shape

Shape::Shape(double w, double h, double cornerRadius)
    : DisplayObject(cornerRadius > 0 ? Kind::roundedRect : Kind::rect),
      w_(w),
      h_(h),
      radius_(std::max(0.0, cornerRadius)),
      fill_(SolidFill{}) {}

void Shape::setWidth(double w) {
  if (w != w_) invalidate();
  w_ = w;
}

void Shape::setHeight(double h) {
  if (h != h_) invalidate();
  h_ = h;
}

void Shape::setCornerRadius(double r) {
  radius_ = std::max(0.0, r);
  invalidate();
}

void Shape::setFill(Fill f) {
  fill_ = std::move(f);
  invalidate();
}

void Shape::setFillOffset(double ox, double oy) {
  auto* tf = std::get_if<TextureFill>(&fill_);
  if (!tf || (tf->offsetX == ox && tf->offsetY == oy)) return;
  tf->offsetX = ox;
  tf->offsetY = oy;
  // A plain rectangle tiles its picture while drawing, so only a rounded one must be redrawn.
  if (radius_ > 0) invalidate();
}

void Shape::setStroke(double width, Color color) {
  strokeWidth_ = std::max(0.0, width);
  strokeColor_ = color;
  invalidate();
}

bool Shape::needsRaster() const {
  return radius_ > 0 || std::holds_alternative<GradientFill>(fill_) || std::holds_alternative<StripeFill>(fill_) ||
         std::holds_alternative<RadialFill>(fill_);
}

namespace {

// Covers a rectangle with repetitions of a picture, each cut to the rectangle's edges.
void drawTiles(Painter& painter, const Bounds& box, const TextureFill& tf, const Affine& toFrame, Color tint,
               BlendMode blend) {
  if (!tf.bitmap) return;
  const Bounds fr =
      tf.frame.empty() ? Bounds{0, 0, double(tf.bitmap->width()), double(tf.bitmap->height())} : tf.frame;
  const double tw = box.width() * tf.scaleX, th = box.height() * tf.scaleY;
  if (tw <= 0 || th <= 0) return;
  // Keep the number of quads bounded for absurdly small repetitions.
  if (box.width() / tw * box.height() / th > 20000) return;
  const double startX = box.xMin + (tf.offsetX - std::floor(tf.offsetX) - 1) * tw;
  const double startY = box.yMin + (tf.offsetY - std::floor(tf.offsetY) - 1) * th;
  for (double ty = startY; ty < box.yMax; ty += th) {
    const double y0 = std::max(ty, box.yMin), y1 = std::min(ty + th, box.yMax);
    if (y1 <= y0) continue;
    for (double tx = startX; tx < box.xMax; tx += tw) {
      const double x0 = std::max(tx, box.xMin), x1 = std::min(tx + tw, box.xMax);
      if (x1 <= x0) continue;
      const Bounds src{fr.xMin + (x0 - tx) / tw * fr.width(), fr.yMin + (y0 - ty) / th * fr.height(),
                       fr.xMin + (x1 - tx) / tw * fr.width(), fr.yMin + (y1 - ty) / th * fr.height()};
      painter.draw({tf.bitmap.get(), src, {x0, y0, x1, y1}, toFrame, tint, blend});
    }
  }
}

}  // namespace

void Shape::draw(Painter& painter, const Affine& toFrame, float opacity) const {
  const Bounds box = localBox();
  const Color tint = withOpacity(tint_, opacity);
  if (needsRaster()) {
    if (!raster_) {
      // Made ahead for this frame (Engine::rasterAhead), or now.
      std::optional<ShapeRaster> ahead;
      if (Engine* e = Engine::current())
        ahead = e->rastersAhead().take(w_, h_, radius_, fill_, strokeWidth_, strokeColor_);
      if (!ahead) ahead = rasterShape(w_, h_, radius_, fill_, strokeWidth_, strokeColor_);
      raster_ = ahead->bitmap;
    }
    if (!raster_) return;
    const double o = -strokeWidth_ / 2;
    const Bounds dst{box.xMin + o, box.yMin + o, box.xMin + o + raster_->width(), box.yMin + o + raster_->height()};
    painter.draw({raster_.get(), {0, 0, double(raster_->width()), double(raster_->height())}, dst, toFrame, tint,
                  blendMode});
    return;
  }
  if (const auto* s = std::get_if<SolidFill>(&fill_)) {
    painter.draw({nullptr, {}, box, toFrame, multiply(s->color, tint), blendMode});
  } else if (const auto* tf = std::get_if<TextureFill>(&fill_)) {
    drawTiles(painter, box, *tf, toFrame, tint, blendMode);
  }
  if (strokeWidth_ > 0) {
    const double h = strokeWidth_ / 2;
    const Bounds out{box.xMin - h, box.yMin - h, box.xMax + h, box.yMax + h};
    const Bounds in{box.xMin + h, box.yMin + h, box.xMax - h, box.yMax - h};
    const Color c = multiply(strokeColor_, tint);
    const Bounds bands[4] = {{out.xMin, out.yMin, out.xMax, in.yMin},
                             {out.xMin, in.yMax, out.xMax, out.yMax},
                             {out.xMin, in.yMin, in.xMin, in.yMax},
                             {in.xMax, in.yMin, out.xMax, in.yMax}};
    for (const Bounds& b : bands)
      if (!b.empty()) painter.draw({nullptr, {}, b, toFrame, c, blendMode});
  }
}

// [SECTION] Line

Line::Line(double dx, double dy, double width) : DisplayObject(Kind::line), strokeWidth(width), dx_(dx), dy_(dy) {}

Bounds Line::localBox() const {
  const double h = strokeWidth / 2;
  return {std::min(0.0, dx_) - h, std::min(0.0, dy_) - h, std::max(0.0, dx_) + h, std::max(0.0, dy_) + h};
}

void Line::draw(Painter& painter, const Affine& toFrame, float opacity) const {
  const double len = std::hypot(dx_, dy_);
  if (len <= 0 || strokeWidth <= 0) return;
  const Affine along = toFrame * Affine::rotateDegrees(std::atan2(dy_, dx_) * 180.0 / M_PI);
  painter.draw({nullptr, {}, {0, -strokeWidth / 2, len, strokeWidth / 2}, along, withOpacity(tint_, opacity),
                blendMode});
}

// [SECTION] Text

Text::Text(std::string text, TextStyle style) : DisplayObject(Kind::text), text_(std::move(text)), style_(std::move(style)) {}

void Text::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  rasterDone_ = false;
  raster_.reset();
}

void Text::setStyle(TextStyle s) {
  style_ = std::move(s);
  rasterDone_ = false;
  raster_.reset();
}

void Text::setFillColor(Color c) {
  // A plain text is drawn white and tinted, so a colour change costs nothing; an embossed one bakes
  // its colours in.
  style_.color = c;
  if (style_.embossed) {
    rasterDone_ = false;
    raster_.reset();
  }
}

void Text::ensureRaster() const {
  if (rasterDone_) return;
  rasterDone_ = true;
  if (Engine* e = Engine::current()) raster_ = e->fonts().render(text_, style_);
}

double Text::width() const {
  ensureRaster();
  return raster_ ? raster_->width() : 0;
}

double Text::height() const {
  ensureRaster();
  if (raster_) return raster_->height();
  Engine* e = Engine::current();
  return e ? e->fonts().lineHeight(style_) : style_.size;
}

void Text::draw(Painter& painter, const Affine& toFrame, float opacity) const {
  ensureRaster();
  if (!raster_ || text_.empty()) return;
  const Color c = style_.embossed ? Color{1, 1, 1, 1} : style_.color;
  painter.draw({raster_.get(), {0, 0, double(raster_->width()), double(raster_->height())}, localBox(), toFrame,
                withOpacity(multiply(c, tint_), opacity), blendMode});
}

// [SECTION] Walking the tree

void forEachObject(const DisplayObjectPtr& root, const std::function<void(const DisplayObjectPtr&)>& fn) {
  if (!root) return;
  fn(root);
  if (root->kind() == DisplayObject::Kind::group) {
    // Copy: the callback may change the tree.
    const auto kids = static_cast<Group*>(root.get())->children();
    for (const auto& c : kids) forEachObject(c, fn);
  }
}

size_t countObjects(const DisplayObjectPtr& root) {
  size_t n = 0;
  forEachObject(root, [&](const DisplayObjectPtr&) { ++n; });
  return n;
}

}  // namespace kx
