// The display tree: groups with ordered children, pictures, shapes, lines and texts.
//
// Every object has a position (x, y) in its parent's units, an anchor (0..1 of its own size; groups
// have none: their origin is their position), a scale, a rotation in degrees about the anchor, an
// opacity multiplied down the tree, a visibility flag, a blend mode and a tint. Objects are shared
// pointers; a group owns its children. removeSelf() detaches an object and marks it removed for good:
// handles elsewhere may outlive it, but it is never drawn again and tweens and timers leave it alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/bitmap.h"
#include "engine/types.h"

namespace kx {

class Group;
class Painter;
struct TouchEvent;
struct TapEvent;
struct WheelEvent;

// Numeric properties that tweens can drive.
enum class Prop { x, y, xScale, yScale, alpha, rotation, width, height, fillX, fillY };

using TouchListener = std::function<bool(const TouchEvent&)>;
using TapListener = std::function<bool(const TapEvent&)>;
using WheelListener = std::function<bool(const WheelEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  enum class Kind { group, image, rect, roundedRect, line, text };

  virtual ~DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  Kind kind() const { return kind_; }
  static const char* kindName(Kind k);

  // [SECTION] Properties
  std::string name;  // free label, shown in dumps
  double x = 0, y = 0;
  double anchorX = 0.5, anchorY = 0.5;
  double xScale = 1, yScale = 1;
  double rotation = 0;  // degrees, clockwise on screen
  double alpha = 1;
  bool isVisible = true;
  // False: touches pass through the object and everything in it to what lies behind, as if it were
  // not there (it is still drawn).
  bool touchable = true;
  BlendMode blendMode = BlendMode::normal;

  // Unscaled size. Setting it stretches pictures and resizes shapes; a group's size is the extent
  // of its children and cannot be set.
  virtual double width() const = 0;
  virtual double height() const = 0;
  virtual void setWidth(double) {}
  virtual void setHeight(double) {}

  // Multiplies the object's colours; tint.a is an extra opacity.
  void setTint(Color c) { tint_ = c; }
  Color tint() const { return tint_; }
  // Shapes: the solid fill; pictures: the tint; texts: the text colour.
  virtual void setFillColor(Color c) { tint_ = c; }

  double getProp(Prop p) const;
  void setProp(Prop p, double v);

  // [SECTION] Tree
  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  // Detaches the object from its parent and marks it (and everything below it) removed.
  void removeSelf();
  void toFront();
  void toBack();

  // [SECTION] Geometry
  // Local units: the object's own, with the origin at its anchor point (a group's at its position).
  // The box the object covers in local units (a group: the union of its children's).
  virtual Bounds localBox() const;
  // Parent units ← local units.
  Affine localTransform() const;
  // Content (screen) units ← local units, through every ancestor.
  Affine contentTransform() const;
  Bounds contentBounds() const;
  Vec2 localToContent(double lx, double ly) const;
  Vec2 contentToLocal(double cx, double cy) const;

  // [SECTION] Input
  // A listener returns true when it handled the event; unhandled touches go on to objects behind.
  void setTouchListener(TouchListener l) { touch_ = std::move(l); }
  void setTapListener(TapListener l) { tap_ = std::move(l); }
  const TouchListener& touchListener() const { return touch_; }
  const TapListener& tapListener() const { return tap_; }
  // The mouse wheel over the object or its children (desktop only).
  void setWheelListener(WheelListener l) { wheel_ = std::move(l); }
  const WheelListener& wheelListener() const { return wheel_; }

  // [SECTION] Drawing (called by the renderer)
  virtual void draw(Painter& painter, const Affine& toFrame, float opacity) const = 0;

 protected:
  explicit DisplayObject(Kind k) : kind_(k) {}
  Bounds anchoredBox(double w, double h) const {
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
  }
  Color tint_;

 private:
  friend class Group;
  void markRemoved();
  Kind kind_;
  Group* parent_ = nullptr;
  bool removed_ = false;
  TouchListener touch_;
  TapListener tap_;
  WheelListener wheel_;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
 public:
  Group() : DisplayObject(Kind::group) {}
  // Children that outlive their group (through handles elsewhere) are left without a parent.
  ~Group() override;

  // Appends the child on top, or puts it at a position (0 = bottom); a child that sits in another
  // group moves here. Inserting a removed object or an ancestor of this group does nothing.
  void insert(const DisplayObjectPtr& child);
  void insert(size_t index, const DisplayObjectPtr& child);
  size_t numChildren() const { return children_.size(); }
  DisplayObjectPtr childAt(size_t index) const;  // nullptr when out of range
  const std::vector<DisplayObjectPtr>& children() const { return children_; }
  // Index of a child, or -1.
  int indexOf(const DisplayObject* child) const;

  // The area a layout measures this group by, in local units; none set: the whole screen from the
  // group's origin.
  std::optional<Bounds> layoutBounds;

  // A rectangle in local units outside which nothing of the group is drawn or touched.
  void setClip(const Bounds& localRect) { clip_ = localRect; }
  void clearClip() { clip_.reset(); }
  const std::optional<Bounds>& clip() const { return clip_; }

  double width() const override { return localBox().width(); }
  double height() const override { return localBox().height(); }
  Bounds localBox() const override;
  void draw(Painter&, const Affine&, float) const override {}

 private:
  friend class DisplayObject;
  void detach(DisplayObject* child);
  std::vector<DisplayObjectPtr> children_;
  std::optional<Bounds> clip_;
};

using GroupPtr = std::shared_ptr<Group>;

// A picture: a whole bitmap or one frame of an image sheet.
class Image : public DisplayObject {
 public:
  Image(BitmapPtr bitmap, Bounds frame);
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double w) override { w_ = w; }
  void setHeight(double h) override { h_ = h; }
  const BitmapPtr& bitmap() const { return bitmap_; }
  const Bounds& frame() const { return frame_; }
  // Shows another rectangle of the same bitmap; the drawn size stays.
  void setFrame(Bounds frame) { frame_ = frame; }
  Bounds localBox() const override { return anchoredBox(w_, h_); }
  void draw(Painter& painter, const Affine& toFrame, float opacity) const override;

 private:
  BitmapPtr bitmap_;
  Bounds frame_;
  double w_, h_;
};

// [SECTION] Fills
struct SolidFill {
  Color color;
};
// From one colour to the other in a direction: "down", "up", "right" or "left".
struct GradientFill {
  Color from, to;
  std::string direction = "down";
};
// Bands of `color` and gaps, repeating: on, off, on, off lengths in units, turned by an angle.
struct StripeFill {
  double periods[4] = {1, 1, 1, 1};
  double angle = 0;
  Color color;
};
// Inner colour inside the inner radius, outer colour outside the outer one; radii and centre are
// fractions of the shape's size, aspect stretches the circle horizontally.
struct RadialFill {
  Color inner, outer;
  double centerX = 0.5, centerY = 0.5;
  double innerRadius = 0.25, outerRadius = 0.5;
  double aspect = 1;
};
// A picture repeated in both directions: one repetition spans scale × the shape's size, shifted by
// the offsets (fractions of one repetition, wrapping).
struct TextureFill {
  BitmapPtr bitmap;
  Bounds frame;  // empty: the whole bitmap
  double scaleX = 1, scaleY = 1;
  double offsetX = 0, offsetY = 0;
};
using Fill = std::variant<std::monostate, SolidFill, GradientFill, StripeFill, RadialFill, TextureFill>;

// A rectangle or rounded rectangle with a fill and a stroke centred on its edge.
class Shape : public DisplayObject {
 public:
  Shape(double w, double h, double cornerRadius);
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  double cornerRadius() const { return radius_; }
  void setCornerRadius(double r);

  void setFill(Fill f);
  const Fill& fill() const { return fill_; }
  void setFillColor(Color c) override { setFill(SolidFill{c}); }
  // Texture fill offsets; no effect on other fills.
  void setFillOffset(double ox, double oy);

  void setStroke(double width, Color color);
  double strokeWidth() const { return strokeWidth_; }
  Color strokeColor() const { return strokeColor_; }

  Bounds localBox() const override { return anchoredBox(w_, h_); }
  void draw(Painter& painter, const Affine& toFrame, float opacity) const override;

 private:
  // Pictures of the fill and the stroke made on the CPU, kept until something changes.
  void invalidate() { raster_.reset(); }
  bool needsRaster() const;
  double w_, h_, radius_;
  Fill fill_;
  double strokeWidth_ = 0;
  Color strokeColor_{0, 0, 0, 1};
  mutable BitmapPtr raster_;
};

using ShapePtr = std::shared_ptr<Shape>;

// A straight line from the origin to (dx, dy) in local units; the anchor does not apply.
class Line : public DisplayObject {
 public:
  Line(double dx, double dy, double strokeWidth);
  double width() const override { return std::abs(dx_); }
  double height() const override { return std::abs(dy_); }
  double strokeWidth = 1;
  void setFillColor(Color c) override { tint_ = c; }
  Bounds localBox() const override;
  void draw(Painter& painter, const Affine& toFrame, float opacity) const override;

 private:
  double dx_, dy_;
};

enum class TextAlign { left, center, right };

// A text in a named font: one line, or wrapped to a width with an alignment; optionally embossed
// with a highlight below-right and a shadow above-left.
struct TextStyle {
  std::string font = "DejaVuSans";
  double size = 24;
  double wrapWidth = 0;  // 0: one line
  TextAlign align = TextAlign::left;
  Color color{1, 1, 1, 1};
  bool embossed = false;
  Color highlight{1, 1, 1, 0.2f};
  Color shadow{0, 0, 0, 0.2f};
};

class Text : public DisplayObject {
 public:
  Text(std::string text, TextStyle style);
  const std::string& text() const { return text_; }
  void setText(std::string t);
  const TextStyle& style() const { return style_; }
  void setStyle(TextStyle s);
  void setFillColor(Color c) override;
  double width() const override;
  double height() const override;
  Bounds localBox() const override { return anchoredBox(width(), height()); }
  void draw(Painter& painter, const Affine& toFrame, float opacity) const override;

 private:
  void ensureRaster() const;
  std::string text_;
  TextStyle style_;
  mutable BitmapPtr raster_;
  mutable bool rasterDone_ = false;
};

using TextPtr = std::shared_ptr<Text>;
using ImagePtr = std::shared_ptr<Image>;
using LinePtr = std::shared_ptr<Line>;

// Every object below `root` (itself included), parents before children, in drawing order.
void forEachObject(const DisplayObjectPtr& root, const std::function<void(const DisplayObjectPtr&)>& fn);
size_t countObjects(const DisplayObjectPtr& root);

}  // namespace kx
