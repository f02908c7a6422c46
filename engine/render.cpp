#include "engine/render.h"

namespace kx {

namespace {

constexpr double kMinOpacity = 0.02;

struct Walker {
  Painter& painter;
  RenderStats stats;
  Bounds clip;

  void visit(const DisplayObject& obj, const Affine& parentToFrame, double parentOpacity) {
    if (!obj.isVisible || obj.removed()) {
      ++stats.skipped;
      return;
    }
    const double opacity = parentOpacity * obj.alpha * obj.tint().a;
    if (opacity < kMinOpacity) {
      ++stats.skipped;
      return;
    }
    const Affine toFrame = parentToFrame * obj.localTransform();
    if (obj.kind() == DisplayObject::Kind::group) {
      const auto& g = static_cast<const Group&>(obj);
      const Bounds saved = clip;
      if (g.clip()) {
        clip = clip.intersect(toFrame.mapBounds(*g.clip()));
        painter.setClip(&clip);
      }
      // The group's own tint opacity is part of `opacity`; its colour does not reach the children.
      const double childOpacity = parentOpacity * obj.alpha * obj.tint().a;
      if (!clip.empty())
        for (const auto& c : g.children()) visit(*c, toFrame, childOpacity);
      if (g.clip()) {
        clip = saved;
        painter.setClip(&clip);
      }
      return;
    }
    // Outside the frame or clip: nothing to draw. Strokes reach half their width beyond the box.
    Bounds box = obj.localBox();
    if (obj.kind() == DisplayObject::Kind::rect || obj.kind() == DisplayObject::Kind::roundedRect) {
      const double h = static_cast<const Shape&>(obj).strokeWidth() / 2;
      box = {box.xMin - h, box.yMin - h, box.xMax + h, box.yMax + h};
    }
    if (toFrame.mapBounds(box).intersect(clip).empty()) {
      ++stats.skipped;
      return;
    }
    // The tint's own opacity is applied by the object's draw; pass the rest.
    obj.draw(painter, toFrame, float(parentOpacity * obj.alpha));
    ++stats.drawn;
  }
};

}  // namespace

RenderStats renderTree(Painter& painter, const Group& root, int frameW, int frameH, double scale) {
  Walker w{painter, {}, Bounds{0, 0, double(frameW), double(frameH)}};
  painter.setClip(&w.clip);
  w.visit(root, Affine::scale(scale, scale), 1.0);
  painter.setClip(nullptr);
  return w.stats;
}

}  // namespace kx
