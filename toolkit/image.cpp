// NewImage: a caller's display object wrapped as a widget, stretched to the widget's size and
// mirrored on request; setImage, getImage and destroy with the keep flag.
#include "toolkit/image.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

ImageWidget::ImageWidget(Toolkit& g, DisplayObjectPtr object) : Widget(g, TYPE_IMAGE), ImgObj(std::move(object)) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewImage(const DisplayObjectPtr& object, const PropsPtr& props) {
  if (!props) return nullptr;
  // The name comes first: a refused image leaves the caller's object where it is.
  const std::string& name = props->text("name");
  if (!name.empty() && Widgets.count(name)) {
    error("!!! WIDGET ERROR: NewImage(): Widget name '" + name + "' is already in use. Try a unique one.");
    return nullptr;
  }
  if (!props->has("theme")) {
    if (Themes.empty()) {
      error("!!! WIDGET ERROR: NewImage(): No themes loaded. Load at least one theme.");
      return nullptr;
    }
    props->set("theme", Themes.begin()->first);
  }
  auto image = std::make_shared<ImageWidget>(*this, object);
  props->set("ImgObj", object);
  if (!adopt(image, props, "NewImage", 16, 16, 9999, 9999)) return nullptr;
  finish(image, "--> Widgets.NewImage(): Created new widget '" + image->widgetName() + "'.");
  return image->valid() ? image : nullptr;
}

// [SECTION] Building

void ImageWidget::_create() {
  // The common build removes every part for good: the wrapped object waits outside meanwhile.
  const auto waiting = std::make_shared<Group>();
  if (ImgObj && !ImgObj->removed()) waiting->insert(ImgObj);
  Widget::_create();
}

void ImageWidget::_build() {
  insert(std::make_shared<Group>());
  if (!ImgObj || ImgObj->removed()) {
    ImgObj = nullptr;
    gui.error("!!! WIDGET ERROR: NewImage(): Invalid image object specified (nil).");
    return;
  }
  // Taken from wherever it is.
  insert(ImgObj);
}

// [SECTION] Layout

void ImageWidget::_update() {
  if (!valid()) return;
  const kx::Props& p = *Props;
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);
  touchable = p.has("onPress") || p.has("onDrag") || p.has("onRelease");
  gui._AddBorder(*this);
  if (!ImgObj) return;

  const double w = Shape.W(), h = Shape.H();
  const bool flipX = p.flag("flipX"), flipY = p.flag("flipY");
  DisplayObject& o = *ImgObj;
  o.rotation = 0;
  // Pictures and shapes take the size itself; groups and texts, whose size follows their content,
  // are scaled to it.
  const DisplayObject::Kind kind = o.kind();
  const bool sizable = kind == DisplayObject::Kind::image || kind == DisplayObject::Kind::rect ||
                       kind == DisplayObject::Kind::roundedRect;
  double sx = 1, sy = 1;
  if (sizable) {
    o.anchorX = o.anchorY = 0;
    o.setWidth(w);
    o.setHeight(h);
  } else {
    o.anchorX = o.anchorY = 0;
    o.xScale = o.yScale = 1;
    const Bounds box = o.localBox();
    sx = box.width() > 0 ? w / box.width() : 1;
    sy = box.height() > 0 ? h / box.height() : 1;
  }
  // The box's top-left corner at (0, 0); a mirrored object has its anchor at the far edge.
  const Bounds box = o.localBox();
  o.xScale = flipX ? -sx : sx;
  o.yScale = flipY ? -sy : sy;
  o.x = flipX ? w + box.xMin * sx : -box.xMin * sx;
  o.y = flipY ? h + box.yMin * sy : -box.yMin * sy;
}

// [SECTION] Swapping and removal

void ImageWidget::handOver() {
  if (ImgObj && !ImgObj->removed() && gui.Stage) gui.Stage->insert(ImgObj);
}

void ImageWidget::setImage(const DisplayObjectPtr& object, bool keep) {
  if (!valid()) return;
  if (ImgObj && object != ImgObj) {
    if (keep)
      handOver();
    else
      ImgObj->removeSelf();
  }
  ImgObj = object;
  Props->set("ImgObj", object);
  _create();
}

void ImageWidget::destroy(bool keep) {
  if (!valid()) return;
  if (keep) handOver();
  ImgObj = nullptr;
  Widget::destroy();
}

}  // namespace kx
