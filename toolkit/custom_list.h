// The custom list (`NewCustomList`): a framed, scrolling list whose rows show display objects the
// caller builds, one per item. A fixed number of row slots is recycled while the list scrolls, so
// a long list costs no more to draw than a short one: items that are not on screen are hidden.
//
// A list is a record (`makeList`): its "items" are the item records, and its optional
// "parentList" is the list a back button returns to. The caller keeps the list; the widget
// shares it (deleteItem changes it in place). An item record may hold:
//   content     a display object shown in the item's row (the list moves it between rows, hides
//               it while the item is off screen, and destroys it only in deleteItem)
//   iconL       icon frame at the row's left (0: none); iconR likewise at the right
//   bgColor     red, green, blue of the row's colour bar (drawn at opacity 0.25)
//   selectable  false: cannot be selected, icon-pressed or deleted
//   deletable   false: cannot be deleted from the edit mode
//   any other field, returned with the events.
//
// Properties (besides the common ones): `list`, `itemHeight` (at least, and by default, the theme's
// frame size), `caption` ("" shows no caption bar), `textColor`, `iconSize`, `selectedIndex` (0:
// none), `scrollbar` ("always", "onScroll", "never"; absent: never shown), `scrollbarColor`,
// `scrollbarBGColor`, `scrollbarAlpha`, `slideOut` (inertia factor per 33 ms step), `noScroll`,
// `noSlide`, `disableBGColor`, `allowDelete`, `allowSort`, `readyCaption`, `selectSound`.
//
// Events (WidgetEvent; `List` is the list, `Item` the item, `selectedIndex` the item's index):
//   onSelect, onIconPress (left icon), onIconPressR (right icon)   50 ms after the tap's release
//   onBackButton                                                   at once
//   onItemRemoveRequest (`pos`)      replaces the built-in deletion from the edit mode
//   onItemRemove (`pos`)             after an item was removed
//   and the common onPress, onDrag, onRelease.
// On the desktop the mouse wheel scrolls the list, one item a notch.
#pragma once

#include <string>
#include <vector>

#include "engine/timer.h"
#include "toolkit/widget.h"

namespace kx {

// A list record for the custom list, with its items and, optionally, the list to go back to.
PropsPtr makeList(Value::List items = {}, PropsPtr parentList = nullptr);
// The item records of a list; empty for no list.
const Value::List& listItems(const PropsPtr& list);

class CustomList : public Widget {
 public:
  explicit CustomList(Toolkit& gui);

  // [SECTION] Methods
  // Shows another list; "left" lets the old rows leave to the left and the new ones come from the
  // right, any other direction the reverse (with `noSlide`, at once). The list shown: nothing.
  void setList(const PropsPtr& list, const std::string& direction = "");
  PropsPtr getCurrList() const;
  // Selects without an event or sound (clamped to 0..n; 0 clears the selection).
  void setIndex(int index);
  int getIndex() const;
  // By whole items, snapping to an item boundary; positive counts scroll toward the end.
  void scrollBy(double count);
  // Puts item `index` at the top (as far as the range allows).
  void scrollTo(int index);
  // Removes item `pos` (1-based) of `list`; with `animate`, the rows below close the gap first.
  void deleteItem(const PropsPtr& list, int pos, bool animate);
  // Enters or leaves edit mode; false when the list is already in that mode.
  bool editMode(bool on);
  // Stops the inertia, lets go of the list and the handlers; item contents are left alone.
  void destroy() override;

  // [SECTION] What the toolkit calls
  void _build() override;
  void _update() override { layoutList(""); }
  void _drawPressed(const WidgetEvent& e) override;
  void _drawDragged(const WidgetEvent& e) override;
  void _drawReleased(const WidgetEvent& e) override;
  void _arrangeList(bool force = false);
  void _applyScrollbar();
  void _positionScrollbar();
  // The mouse wheel: `notches` away from the player scroll toward the start.
  void _wheel(double notches);

  // [SECTION] Scroll state
  double listY = 0;     // 0 at the top, negative when scrolled down
  double listMinY = 0;  // the lowest offset allowed
  double speedY = 0;    // inertia, units per step
  int itemOffset = 0;   // items above the first row slot
  int numItems = 0;     // row slots
  bool isSliding = false;

  // [SECTION] Display parts
  struct Slot {
    GroupPtr group;
    SpritePtr bg;
    ShapePtr bar;
    GroupPtr holder;
    SpritePtr iconR, iconL;
    std::weak_ptr<DisplayObject> content;  // the content the slot holds now
  };
  SpritePtr FrameM, FrameR, FrameL, FrameT, FrameB, FrameBR, FrameTL, FrameTR, FrameBL;
  GroupPtr Viewport, Rows;
  SpritePtr BackButton;
  TextPtr Caption, EditText;
  GroupPtr Scrollbar;
  ShapePtr Track, Thumb;
  std::vector<Slot> slots;

 private:
  bool built() const;
  double frameSize() const;
  double itemH() const;
  double top() const;
  int count() const;
  // The record of item k (1-based), or nullptr.
  PropsPtr itemAt(int k) const;
  PropsPtr shownList() const;
  // The item under a point of the widget.
  int itemUnder(double ly) const;

  void layoutList(const std::string& slideIn);
  void hideContents();
  void buildViewport();
  void placeMask();
  void placeFrames();
  void placeCaption();
  void bindSlot(Slot& slot, int k);
  void showIcon(const SpritePtr& icon, int frame);

  void startInertia();
  void stopInertia();
  void inertiaStep();
  void deleteNow(const PropsPtr& list, int pos);
  void deliverLater(const char* handler, int k);
  WidgetEvent listEvent() const;

  std::weak_ptr<kx::Props> lastList_;
  int lastOffset_ = -1;
  TimerHandle inertia_;

  // The press in progress.
  double pressX_ = 0, pressY_ = 0, lastY_ = 0, pressListY_ = 0;
  bool backPressed_ = false, bottomPressed_ = false, deletePressed_ = false;
  int iconLPressed_ = 0, iconRPressed_ = 0;
};

}  // namespace kx
