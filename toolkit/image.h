// The image widget (`NewImage`): wraps a display object the caller has made (a picture, a vector
// shape, a group) so that it is placed, sized, laid out and touched like any other widget. The
// object is stretched to the widget's size; setImage swaps it.
#pragma once

#include "toolkit/widget.h"

namespace kx {

class ImageWidget : public Widget {
 public:
  // `object` is the one to wrap (may be null: the widget is made empty).
  ImageWidget(Toolkit& gui, DisplayObjectPtr object);

  void _create() override;
  void _build() override;
  // An image takes touches only while it has a handler (onPress, onDrag or onRelease): one
  // without, such as a marker laid over buttons, lets every touch through to what lies below.
  void _update() override;

  // The wrapped object; nullptr when there is none.
  DisplayObjectPtr getImage() const { return ImgObj; }
  // Wraps `object` instead. The old one is destroyed, or with `keep` moved out, unchanged, to the
  // top level of the display for the caller to keep.
  void setImage(const DisplayObjectPtr& object, bool keep = false);
  // Removes the widget; the wrapped object goes with it, or with `keep` is moved out as above.
  void destroy(bool keep);
  void destroy() override { destroy(false); }

 private:
  // Moves the wrapped object to the top level of the display.
  void handOver();
  // The object the widget owns while it wraps it (the record's `ImgObj` only names it).
  DisplayObjectPtr ImgObj;
};

}  // namespace kx
