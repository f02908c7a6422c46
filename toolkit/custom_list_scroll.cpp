// The custom list's behaviour: touch (press, drag, release), inertia, the wheel, scrolling and
// selecting by program, showing another list, deleting items and the edit mode.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/custom_list.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// speedY is counted in units per step, not per second, so another interval changes both how fast
// and how long a flick slides.
constexpr double kInertiaStep = 33;  // ms
constexpr double kTapSlop = 10;      // units the finger may move in a tap
constexpr double kEventDelay = 50;   // ms from a release to its event

}  // namespace

// [SECTION] Events

WidgetEvent CustomList::listEvent() const {
  // The fields common to the list's events. Callers then fill in or replace what differs:
  // deliverLater sets the tapped item and its index, deleteNow the list and pos.
  WidgetEvent e;
  e.Widget = const_cast<CustomList*>(this)->self();
  e.Props = Props;
  e.name = widgetName();
  e.List = shownList();
  e.selectedIndex = valid() ? int(Props->num("selectedIndex")) : 0;
  return e;
}

// The event is filled at the release, so it names the tapped item even if the list scrolls or
// changes during the delay. Only Props and the handler are looked up at delivery, and a list that
// is gone or no longer valid by then gets no event.
void CustomList::deliverLater(const char* handler, int k) {
  WidgetEvent e = listEvent();
  e.Item = itemAt(k);
  e.selectedIndex = k;
  e.x = pressX_;
  e.y = pressY_;
  e.lx = pressX_;
  e.ly = lastY_;
  std::weak_ptr<Widget> weak = self();
  const std::string key = handler;
  timer.performWithDelay(
      kEventDelay,
      [weak, key, e]() mutable {
        auto w = weak.lock();
        if (!w || !w->valid()) return;
        e.Props = w->Props;
        callHandler(*w->Props, key, e);
      },
      1, self());
}

// [SECTION] Touch

int CustomList::itemUnder(double ly) const { return int(std::ceil((ly - top() - listY) / itemH())); }

// Decides what the press belongs to and records it in the flags that _drawDragged and
// _drawReleased read. The order of the tests is the priority: back button, bottom bar in edit
// mode, delete column, row icons, and otherwise a plain press that can become a tap, a drag or a
// swipe.
void CustomList::_drawPressed(const WidgetEvent& e) {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  const kx::Props& p = *Props;
  const double f = frameSize(), w = Shape.W(), h = Shape.H();
  const double iconSize = p.num("iconSize", th->ListIconSize), m = f / 4 + th->MarginX;
  const bool edit = p.flag("editMode");
  const int k = itemUnder(e.ly);
  backPressed_ = bottomPressed_ = deletePressed_ = false;
  iconLPressed_ = iconRPressed_ = 0;

  if (BackButton->isVisible && e.lx < f && e.ly < f) {
    backPressed_ = true;
    BackButton->setFrameNumber(th->frameOf("Frame_List_BackButtonDown"));
    return;
  }
  if (edit && e.ly > h - f) {
    bottomPressed_ = true;
    FrameB->setFrameNumber(th->frameOf("Frame_List_B3"));
    FrameBR->setFrameNumber(th->frameOf("Frame_List_BR3"));
    FrameBL->setFrameNumber(th->frameOf("Frame_List_BL3"));
    return;
  }
  if (edit && p.flag("allowDelete") && e.lx < 8 + iconSize) {
    deletePressed_ = true;
    const PropsPtr item = itemAt(k);
    // Only an explicit boolean false protects an item; a missing field counts as allowed.
    if (item && !((*item)["selectable"].isBool() && !item->flag("selectable")) &&
        !((*item)["deletable"].isBool() && !item->flag("deletable"))) {
      if (p["onItemRemoveRequest"].isHandler()) {
        WidgetEvent r = listEvent();
        r.pos = k;
        callHandler(p, "onItemRemoveRequest", r);
      } else {
        deleteItem(shownList(), k, true);
      }
      return;
    }
  } else if (!edit || !p.flag("allowDelete")) {
    const PropsPtr item = itemAt(k);
    if (e.lx < 8 + iconSize) {
      if (item && item->num("iconL") > 0) iconLPressed_ = k;
    } else if (e.lx > w - iconSize - m) {
      if (item && item->num("iconR") > 0) iconRPressed_ = k;
    }
  }
  // A finger put down holds a list that is still sliding. The offset kept here is the base from
  // which _drawDragged works out each new position.
  stopInertia();
  speedY = 0;
  pressX_ = e.lx;
  pressY_ = e.ly;
  lastY_ = e.ly;
  pressListY_ = listY;
}

void CustomList::_drawDragged(const WidgetEvent& e) {
  if (!valid() || !built()) return;
  // A press that began on a control never turns into a scroll, however far the finger moves.
  if (deletePressed_ || backPressed_ || bottomPressed_ || iconLPressed_ || iconRPressed_) return;
  if (Props->flag("noScroll")) return;
  // Measured from the press rather than added move by move: pressed at y 200 with listY -100, a
  // finger now at 170 gives -130. speedY keeps just the latest move, which startInertia then uses
  // as the first step.
  listY = pressListY_ + (e.ly - pressY_);
  speedY = e.ly - lastY_;
  lastY_ = e.ly;
  isSliding = true;
  _arrangeList();
}

// Ends the press by the flags set in _drawPressed, first match wins. Each special press clears its
// own flag and returns, so just a plain press can reach the swipe, the tap or the inertia.
void CustomList::_drawReleased(const WidgetEvent& e) {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  const kx::Props& p = *Props;
  const double f = frameSize();
  const double dx = e.lx - pressX_, dy = e.ly - pressY_;
  const bool still = std::abs(dx) < kTapSlop && std::abs(dy) < kTapSlop;
  const bool edit = p.flag("editMode");
  auto selectable = [](const PropsPtr& item) {
    return item && !((*item)["selectable"].isBool() && !item->flag("selectable"));
  };

  if (backPressed_) {
    backPressed_ = false;
    BackButton->setFrameNumber(th->frameOf("Frame_List_BackButton"));
    // Taken before the handler runs, because the handler may show another list or destroy the
    // widget. The way back is that of the list on which the button was pressed.
    const PropsPtr list = shownList();
    callHandler(p, "onBackButton", listEvent());
    if (!valid()) return;
    if (list && (*list)["parentList"].isRecord()) setList((*list)["parentList"].asRecord(), "right");
    return;
  }
  if (bottomPressed_) {
    bottomPressed_ = false;
    editMode(false);
    return;
  }
  // The deletion or its request was already handled at the press; the release just ends it.
  if (deletePressed_) {
    deletePressed_ = false;
    return;
  }
  if (iconLPressed_ || iconRPressed_) {
    const bool left = iconLPressed_ != 0;
    const int k = left ? iconLPressed_ : iconRPressed_;
    iconLPressed_ = iconRPressed_ = 0;
    // Looked up again, since the list may have changed while the finger was down.
    const PropsPtr item = itemAt(k);
    if (!edit && still && selectable(item) && item->num(left ? "iconL" : "iconR") > 0)
      deliverLater(left ? "onIconPress" : "onIconPressR", k);
    return;
  }
  // A swipe to the right enters edit mode. With a frame size of 50, dx 60 and dy 20 count as a
  // swipe, while dx 60 and dy 70 go on to the inertia.
  if ((p.flag("allowDelete") || p.flag("allowSort")) && std::abs(dy) < f && dx > f) {
    editMode(true);
    return;
  }
  if (!edit && still) {
    const int k = itemUnder(e.ly);
    if (selectable(itemAt(k))) {
      // The selection is stored and drawn at once, so the row reacts before onSelect arrives.
      Props->set("selectedIndex", k);
      _arrangeList(true);
      if (p.has("selectSound") && !gui.muted) gui.playThemeSound(*th, p["selectSound"]);
      deliverLater("onSelect", k);
    }
    return;
  }
  startInertia();
}

// [SECTION] Inertia and the wheel

void CustomList::startInertia() {
  // Cancelling the previous timer keeps a single one running; two would each add speedY and double
  // the slide.
  stopInertia();
  std::weak_ptr<Widget> weak = self();
  inertia_ = timer.performWithDelay(
      kInertiaStep,
      [weak] {
        auto w = std::static_pointer_cast<CustomList>(weak.lock());
        if (w && w->valid()) w->inertiaStep();
      },
      0, self());
}

void CustomList::stopInertia() {
  if (inertia_) timer.cancel(inertia_);
  inertia_ = {};
}

void CustomList::inertiaStep() {
  isSliding = true;
  // The offset moves first and the speed decays after. A flick of 10 units at factor 0.92 falls
  // below 0.1 after 56 steps, about 1.8 seconds, having travelled some 124 units. The factor must
  // stay below 1 for the slide to end.
  listY += speedY;
  speedY *= Props->num("slideOut", 0.92);
  _arrangeList();
  if (std::abs(speedY) >= 0.1) return;
  stopInertia();
  isSliding = false;
  if (Props->text("scrollbar") != "always" && Scrollbar && Scrollbar->isVisible)
    transition.to(Scrollbar, {.time = 300, .alpha = 0.0});
}

void CustomList::_wheel(double notches) {
  if (!valid() || !built() || Props->flag("noScroll")) return;
  stopInertia();
  speedY = 0;
  isSliding = true;
  listY += notches * itemH();
  _arrangeList();
  // One step at rest ends the scroll as a flick ends, so an "onScroll" bar fades.
  startInertia();
}

// [SECTION] Scrolling and selecting by program

void CustomList::setIndex(int index) {
  if (!valid()) return;
  index = std::clamp(index, 0, count());
  const PropsPtr item = itemAt(index);
  // An item that cannot be selected leaves the previous selection as it was; index 0 skips the
  // test because it has no item.
  if (index != 0 && !(item && !((*item)["selectable"].isBool() && !item->flag("selectable")))) return;
  Props->set("selectedIndex", index);
  _arrangeList(true);
}

int CustomList::getIndex() const { return valid() ? int(Props->num("selectedIndex")) : 0; }

void CustomList::scrollBy(double n) {
  if (!valid()) return;
  const double H = itemH();
  // Rounding down snaps toward the end of the list. With rows of 50 and listY -60, a count of 1
  // gives -110 / 50 = -2.2, so -3 and an offset of -150; a count of -1 gives -50.
  listY = std::floor((listY - n * H) / H) * H;
  _arrangeList();
}

void CustomList::scrollTo(int index) {
  if (!valid()) return;
  listY = -(index - 1) * itemH();
  _arrangeList();
}

// [SECTION] Another list

PropsPtr CustomList::getCurrList() const { return shownList(); }

void CustomList::setList(const PropsPtr& list, const std::string& direction) {
  if (!valid()) return;
  if (list && list == shownList()) return;
  if (!list) {
    gui.error("!!! WIDGET ERROR: List:setList(): Specified list table does not exist.");
    return;
  }
  // Stored before the slide starts, so events and getCurrList already speak of the new list while
  // the old rows are still leaving. layoutList runs once they are out.
  Props->set("list", list);
  if (Props->flag("noSlide") || !Rows) {
    layoutList("");
    return;
  }
  const double w = Shape.W();
  transition.cancel(Rows);
  transition.cancel(BackButton);
  transition.to(BackButton, {.time = 250, .alpha = 0.0});
  std::weak_ptr<Widget> weak = self();
  transition.to(Rows, {.time = 250, .x = direction == "left" ? -w : w, .onComplete = [weak, direction] {
                         auto l = std::static_pointer_cast<CustomList>(weak.lock());
                         if (l && l->valid()) l->layoutList(direction);
                       }});
}

// [SECTION] Deleting

void CustomList::deleteItem(const PropsPtr& list, int pos, bool animate) {
  if (!valid()) return;
  if (!list) {
    gui.error("!!! WIDGET ERROR: List:deleteItem(): Specified list table does not exist.");
    return;
  }
  if (pos < 1 || pos > int(listItems(list).size())) {
    gui.error("!!! WIDGET ERROR: List:deleteItem(): Specified item index does not exist.");
    return;
  }
  // The row slot showing the item, 1-based: item 7 with 4 items above the first slot is in slot 3.
  // An item outside the slots has no row to animate and is removed at once.
  const int slot = pos - itemOffset;
  if (!animate || list != shownList() || slot < 1 || slot > int(slots.size())) {
    deleteNow(list, pos);
    return;
  }
  const double H = itemH();
  // slot is 1-based and the vector 0-based, so index slot is already the row below the deleted
  // one.
  for (size_t i = size_t(slot); i < slots.size(); ++i)
    transition.to(slots[i].group, {.time = 200, .y = slots[i].group->y - H});
  // The item is looked up again when the rows have closed up: it is the same record, wherever
  // it is by then.
  const Value record = listItems(list)[size_t(pos - 1)];
  std::weak_ptr<Widget> weak = self();
  std::weak_ptr<kx::Props> weakList = list;
  // The barely visible change of alpha serves as a clock: its end, after the same 200 ms as the
  // closing rows, does the real deletion.
  transition.to(slots[size_t(slot - 1)].group,
                {.time = 200, .alpha = 0.999, .onComplete = [weak, weakList, record] {
                   auto l = std::static_pointer_cast<CustomList>(weak.lock());
                   const PropsPtr shown = weakList.lock();
                   if (!l || !l->valid() || !shown) return;
                   const Value::List& items = listItems(shown);
                   const auto it = std::find(items.begin(), items.end(), record);
                   // If the item was removed in the meantime, it is not found and nothing more is
                   // deleted.
                   if (it != items.end()) l->deleteNow(shown, int(it - items.begin()) + 1);
                 }});
}

void CustomList::deleteNow(const PropsPtr& list, int pos) {
  Value::List items = listItems(list);
  if (pos < 1 || pos > int(items.size())) return;
  if (PropsPtr item = items[size_t(pos - 1)].asRecord()) {
    // The content goes before the record is cleared, since clearing drops the field that leads to
    // it.
    if (DisplayObjectPtr content = (*item)["content"].asDisplay()) {
      transition.cancel(content);
      content->removeSelf();
    }
    item->clear();
  }
  items.erase(items.begin() + (pos - 1));
  // Stored before the event, so an onItemRemove handler sees the list without the item; pos is the
  // place it had.
  list->set("items", std::move(items));
  WidgetEvent e = listEvent();
  e.List = list;
  e.pos = pos;
  callHandler(*Props, "onItemRemove", e);
  // The handler may have destroyed the widget or shown another list, so both are checked again
  // before the rows are laid out.
  if (valid() && list == shownList()) layoutList("");
}

// [SECTION] Edit mode

bool CustomList::editMode(bool on) {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return false;
  kx::Props& p = *Props;
  if (p.flag("editMode") == on) return false;
  p.set("editMode", on);
  const double f = frameSize(), w = Shape.W(), h = Shape.H();
  FrameB->setFrameNumber(th->frameOf(on ? "Frame_List_B2" : "Frame_List_B"));
  FrameBR->setFrameNumber(th->frameOf(on ? "Frame_List_BR2" : "Frame_List_BR"));
  FrameBL->setFrameNumber(th->frameOf(on ? "Frame_List_BL2" : "Frame_List_BL"));
  if (on) {
    EditText->setText(p.text("readyCaption"));
    gui._WrapGadgetText(*EditText, w - f - 8);
    EditText->x = w / 2;
    EditText->y = h - f / 2 + th->WidgetTextYOffset;
    EditText->isVisible = true;
  } else {
    EditText->isVisible = false;
  }
  placeMask();
  _applyScrollbar();
  _arrangeList(true);
  // The icons the edit mode brings grow in.
  const double iconSize = p.num("iconSize", th->ListIconSize);
  // Runs after _arrangeList, which decides the icons that are visible. An 80 unit wide icon at
  // iconSize 40 has full scale 0.5 and starts from 0.005; the width test avoids a division by
  // zero.
  for (Slot& slot : slots) {
    for (const auto& [icon, wanted] : {std::pair{slot.iconR, p.flag("allowSort")}, {slot.iconL, p.flag("allowDelete")}}) {
      if (!wanted || !icon->isVisible || icon->width() <= 0) continue;
      const double full = iconSize / icon->width();
      icon->xScale = icon->yScale = 0.01 * full;
      transition.to(icon, {.time = 200, .xScale = full, .yScale = full});
    }
  }
  return true;
}

// [SECTION] Removal

void CustomList::destroy() {
  if (!valid()) return;
  // The timer stops first, so no inertia step moves rows that are being taken apart.
  stopInertia();
  setWheelListener(nullptr);
  if (Viewport) Viewport->clearClip();
  // The contents are the caller's: out of the rows before the rows go.
  hideContents();
  for (const char* key : {"list", "onSelect", "onIconPress", "onIconPressR", "onItemRemove"}) Props->erase(key);
  Widget::destroy();
}

}  // namespace kx
