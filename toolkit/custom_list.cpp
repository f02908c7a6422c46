// The custom list: NewCustomList, the mask, the layout of frames, caption and row slots, binding
// items to slots, and the scrollbar. Touch, scrolling, selection, lists, deletion and the edit
// mode are in custom_list_scroll.cpp.
#include "toolkit/custom_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "toolkit/label.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// Lets listItems return a reference even when there is no list.
const Value::List kNoItems;

}  // namespace

// A list with a `parentList` gets the back button in placeCaption.
PropsPtr makeList(Value::List items, PropsPtr parentList) {
  PropsPtr list = makeProps({{"items", std::move(items)}});
  if (parentList) list->set("parentList", parentList);
  return list;
}

// The result refers into the record itself, so it must not be held across a change of that
// record's items.
const Value::List& listItems(const PropsPtr& list) {
  if (!list || !(*list)["items"].isList()) return kNoItems;
  return (*list)["items"].asList();
}

CustomList::CustomList(Toolkit& g) : Widget(g, TYPE_CUSTOMLIST) {}

// [SECTION] Creating

WidgetPtr Toolkit::NewCustomList(const PropsPtr& props) {
  if (!props) return nullptr;
  const Theme* th = theme(props->has("theme") ? props->text("theme") : defaultTheme);
  const double f = th ? th->widgetFrameSize : 0;
  auto list = std::make_shared<CustomList>(*this);
  // The least size is five frames by three, which with a frame of 30 is 150 by 90 before scaling.
  if (!adopt(list, props, "NewCustomList", 5 * f, 3 * f, 9999, 9999)) return nullptr;
  Props& p = *props;
  // Set without looking at the record, so a list starts outside edit mode even if the record asks
  // for it.
  p.set("editMode", false);
  if (!p.has("itemHeight")) p.set("itemHeight", f);
  if (!p.has("selectedIndex")) p.set("selectedIndex", 0);
  if (!p.has("scrollbarAlpha")) p.set("scrollbarAlpha", 1);
  // A bare list of items is taken as a list record.
  if (p["list"].isList()) p.set("list", makeList(p["list"].asList()));
  finish(list, "--> Widgets.NewCustomList(): Created new widget '" + list->widgetName() + "'.");
  return list->valid() ? list : nullptr;
}

// [SECTION] Building

bool CustomList::built() const { return FrameM && Caption && EditText && BackButton && Scrollbar; }

double CustomList::frameSize() const {
  const Theme* th = theme();
  return th ? th->widgetFrameSize : 0;
}

// A row is never lower than one frame, whatever `itemHeight` says. An invalid list gives 1 and not
// 0, because the height is used as a divisor.
double CustomList::itemH() const { return valid() ? std::max(frameSize(), Props->num("itemHeight")) : 1; }

double CustomList::top() const { return valid() && !Props->text("caption").empty() ? frameSize() : 0; }

PropsPtr CustomList::shownList() const { return valid() ? (*Props)["list"].asRecord() : nullptr; }

int CustomList::count() const { return int(listItems(shownList()).size()); }

// Items count from 1. Slots past the end of the list ask for numbers without an item and get null,
// which bindSlot takes as an empty row.
PropsPtr CustomList::itemAt(int k) const {
  const Value::List& items = listItems(shownList());
  return k >= 1 && k <= int(items.size()) ? items[size_t(k - 1)].asRecord() : nullptr;
}

// Insertion order is drawing order: the rows lie over the frames, and the back button, texts and
// scrollbar lie over the rows. The sizes and places of the frames are left to placeFrames.
void CustomList::_build() {
  const Theme* th = theme();
  if (!th) return;
  slots.clear();
  Viewport = Rows = nullptr;
  insert(std::make_shared<Group>());
  auto frame = [&](const char* name) {
    SpritePtr s = gui.newSprite(th->Set, th->frameOf(name));
    insert(s);
    return s;
  };
  FrameM = frame("Frame_List_M");
  FrameR = frame("Frame_List_R");
  FrameL = frame("Frame_List_L");
  FrameT = frame("Frame_List_T");
  FrameB = frame("Frame_List_B");
  FrameBR = frame("Frame_List_BR");
  FrameTL = frame("Frame_List_TL");
  FrameTR = frame("Frame_List_TR");
  FrameBL = frame("Frame_List_BL");
  // The viewport's place; layoutList puts a new one here each time.
  Viewport = std::make_shared<Group>();
  insert(Viewport);
  BackButton = frame("Frame_List_BackButton");
  BackButton->anchorX = BackButton->anchorY = 0;
  BackButton->x = 4;
  BackButton->y = 0;
  BackButton->isVisible = false;
  auto text = [&] {
    auto t = std::make_shared<Text>(" ", TextStyle{});
    t->anchorX = t->anchorY = 0.5;
    // The half scale undoes the doubled font size set in placeCaption.
    t->xScale = t->yScale = 0.5;
    insert(t);
    return t;
  };
  Caption = text();
  EditText = text();
  EditText->isVisible = false;
  Scrollbar = std::make_shared<Group>();
  insert(Scrollbar);
  // The listener is stored in the list itself, so a strong handle would keep the list alive for
  // good. Once the list is gone or invalid, the wheel event is reported as not handled.
  std::weak_ptr<Widget> weak = self();
  setWheelListener([weak](const WheelEvent& e) {
    auto w = std::static_pointer_cast<CustomList>(weak.lock());
    if (!w || !w->valid()) return false;
    w->_wheel(e.dy);
    return true;
  });
}

// [SECTION] Layout

void CustomList::layoutList(const std::string& slideIn) {
  const Theme* th = theme();
  if (!valid() || !th || !built()) return;
  kx::Props& p = *Props;
  const double h = Shape.H(), w = Shape.W(), H = itemH();
  const bool hasCaption = !p.text("caption").empty();
  if (!isFading) alpha = restingAlpha();
  xScale = yScale = p.num("scale", 1);
  if (p["list"].isList()) p.set("list", makeList(p["list"].asList()));
  if (!p["list"].isRecord()) p.set("list", makeList());
  const PropsPtr list = shownList();
  const int n = count();

  // The lowest scroll position, with one blank row after the last item. For height 300, rows of 30
  // and 20 items it is 300 - 21 * 30 = -330; a caption takes one more row and makes it -360. Zero
  // or above means there is nothing to scroll.
  listMinY = h - (n + (hasCaption ? 2 : 1)) * H;
  // Enough slots for the full rows in view and two more, so that a partly scrolled view has no gap
  // at the bottom. In the same example this is 12, or 11 with a caption, which leaves room for
  // only 9 rows.
  numItems = int(std::floor(h / H)) + (hasCaption ? 1 : 2);

  // Lists are compared by identity, not by content. The same record keeps its scroll position and
  // selection within the new limits; another record starts at the top with nothing selected.
  if (lastList_.lock() == list) {
    if (listY < listMinY) listY = listMinY;
    // An index past the end would name no item.
    if (p.num("selectedIndex") > n) p.set("selectedIndex", n);
  } else {
    listY = 0;
    p.set("selectedIndex", 0);
  }
  lastList_ = list;

  // Has to run before buildViewport, which throws away the row groups that hold the contents.
  hideContents();

  const Color c = p["color"].asColor();
  for (const SpritePtr& s : {FrameM, FrameR, FrameL, FrameT, FrameB, FrameBR, FrameTL, FrameTR, FrameBL})
    s->setFillColor({c.r, c.g, c.b, 1});
  gui._AddBorder(*this);

  buildViewport();
  // Forced because the slots are new and empty, while the item offset may be the same as before.
  _arrangeList(true);

  if (!slideIn.empty()) {
    transition.cancel(Rows);
    // The rows start one list width to the side and move to 0. "right" names the direction of
    // travel, so they start on the left; other non-empty text starts them on the right.
    Rows->x = slideIn == "right" ? -w : w;
    transition.to(Rows, {.time = 250, .x = 0.0});
  }

  placeFrames();
  placeCaption();

  // Copies the caption's style, so it has to follow placeCaption.
  restyle(*EditText, Caption->style());
  _applyScrollbar();
}

// Moves row contents to the stage, hidden, so that they outlive the slots. The slots are walked as
// well as the items, because a slot may still hold a content of the list shown before.
void CustomList::hideContents() {
  auto park = [this](const DisplayObjectPtr& content) {
    if (!content || content->removed()) return;
    content->isVisible = false;
    if (gui.Stage) gui.Stage->insert(content);
  };
  for (Slot& slot : slots) park(slot.content.lock());
  for (const Value& item : listItems(shownList()))
    if (PropsPtr record = item.asRecord()) park((*record)["content"].asDisplay());
  for (Slot& slot : slots) slot.content.reset();
}

void CustomList::buildViewport() {
  const Theme* th = theme();
  const double w = Shape.W(), H = itemH(), m = frameSize() / 4 + th->MarginX;
  const double iconSize = Props->num("iconSize", th->ListIconSize);
  // The index is taken before the old viewport is removed, so that the new one goes in at the same
  // depth, below the back button, texts and scrollbar.
  const int at = indexOf(Viewport.get());
  if (Viewport) Viewport->removeSelf();
  slots.clear();
  Viewport = std::make_shared<Group>();
  Viewport->y = top();
  insert(at >= 0 ? size_t(at) : numChildren(), Viewport);
  Rows = std::make_shared<Group>();
  Viewport->insert(Rows);
  placeMask();
  for (int i = 1; i <= numItems; ++i) {
    Slot slot;
    slot.group = std::make_shared<Group>();
    // Slots sit at fixed places inside Rows. Scrolling moves Rows by less than a row and binds
    // other items to the same slots.
    slot.group->y = (i - 1) * H;
    slot.bg = gui.newSprite(th->Set, th->frameOf("Frame_List_ItemBG"));
    slot.bg->anchorX = slot.bg->anchorY = 0;
    slot.bg->setWidth(w);
    slot.bg->setHeight(H);
    // One unit lower than the row, which leaves a line of the background visible between coloured
    // rows.
    slot.bar = std::make_shared<kx::Shape>(w, H - 1, 0);
    slot.bar->anchorX = slot.bar->anchorY = 0;
    slot.bar->isVisible = false;
    slot.holder = std::make_shared<Group>();
    slot.iconR = gui.newSprite(th->SetIcons, 1);
    slot.iconL = gui.newSprite(th->SetIcons, 1);
    slot.iconR->x = w - m - iconSize / 2;
    slot.iconL->x = m + iconSize / 2;
    for (const SpritePtr& icon : {slot.iconR, slot.iconL}) {
      icon->anchorX = icon->anchorY = 0.5;
      icon->y = H / 2;
      // Scales the icon to `iconSize`; a frame without width keeps scale 1 instead of dividing by
      // zero.
      icon->xScale = icon->width() > 0 ? iconSize / icon->width() : 1;
      icon->yScale = icon->height() > 0 ? iconSize / icon->height() : 1;
      icon->isVisible = false;
    }
    // Bottom up: the bar tints the background but stays behind the content and the icons.
    for (const DisplayObjectPtr& part : {DisplayObjectPtr(slot.bg), DisplayObjectPtr(slot.bar),
                                         DisplayObjectPtr(slot.holder), DisplayObjectPtr(slot.iconR),
                                         DisplayObjectPtr(slot.iconL)})
      slot.group->insert(part);
    Rows->insert(slot.group);
    slots.push_back(std::move(slot));
  }
}

void CustomList::placeMask() {
  if (!Viewport) return;
  const double f = frameSize(), w = Shape.W(), h = Shape.H();
  const bool caption = !Props->text("caption").empty(), edit = Props->flag("editMode");
  // With a frame of 30 and height 300, the rows get 300 plain, 270 under a caption, 240 with
  // caption and edit mode, and 277.5 in edit mode alone.
  const double mh = edit ? (caption ? h - 2 * f : h - 0.75 * f) : (caption ? h - f : h);
  // The theme's mask lets the rows show inside (w − 8) × (mh − 8), 4 units in from the viewport's
  // corner. The engine clips by rectangles, so that box is the clip; the mask picture's rounded
  // corners are not drawn.
  Viewport->setClip({4, 4, std::max(4.0, w - 4), std::max(4.0, mh - 4)});
}

// Right and bottom pieces are anchored at their outer edges, so they are placed at the full width
// and height. For 200 by 300 with a frame of 30, the middle covers 140 by 240 from (30, 30).
void CustomList::placeFrames() {
  const double f = frameSize(), w = Shape.W(), h = Shape.H();
  auto put = [](const SpritePtr& s, double ax, double ay, double x, double y, double sw, double sh) {
    s->anchorX = ax;
    s->anchorY = ay;
    s->x = x;
    s->y = y;
    s->setWidth(std::max(0.0, sw));
    s->setHeight(std::max(0.0, sh));
  };
  put(FrameM, 0, 0, f, f, w - 2 * f, h - 2 * f);
  put(FrameR, 1, 0, w, f, f, h - 2 * f);
  put(FrameL, 0, 0, 0, f, f, h - 2 * f);
  put(FrameT, 0, 0, f, 0, w - 2 * f, f);
  put(FrameB, 0, 1, f, h, w - 2 * f, f);
  put(FrameTL, 0, 0, 0, 0, f, f);
  put(FrameTR, 1, 0, w, 0, f, f);
  put(FrameBL, 0, 1, 0, h, f, f);
  put(FrameBR, 1, 1, w, h, f, f);
}

void CustomList::placeCaption() {
  const Theme* th = theme();
  const kx::Props& p = *Props;
  const double f = frameSize(), w = Shape.W();
  TextStyle style;
  style.font = th->WidgetFont;
  style.size = 2 * p.num("fontSize", th->WidgetFontSize);
  style.color = p.has("textColor") ? p["textColor"].asColor() : th->colorOf("WidgetTextColor");
  restyle(*Caption, style);
  // A move from an earlier layout may still be running and would override the position set below.
  transition.cancel(Caption);
  Caption->setText(p.text("caption"));
  gui._WrapGadgetText(*Caption, w - f - 8);
  Caption->x = w / 2;
  Caption->y = f / 2 + th->WidgetTextYOffset;
  Caption->isVisible = !p.text("caption").empty();

  transition.cancel(BackButton);
  const PropsPtr list = shownList();
  if (list && (*list)["parentList"].isRecord()) {
    BackButton->setFrameNumber(th->frameOf("Frame_List_BackButton"));
    BackButton->isVisible = true;
    // The fade starts from nothing at each layout that shows the button, not just the first.
    BackButton->alpha = 0;
    transition.to(BackButton, {.time = 250, .alpha = 1.0});
    // A caption that would run under the back button moves to the right edge.
    const double half = Caption->width() * 0.25;
    // A quarter of the text's width is half its shown width. At list width 200 with a frame of 30,
    // a text 320 wide would begin at 100 - 80 = 20, left of 38, so its centre moves to 116 and it
    // ends at 196.
    if (Caption->x - half < f + 8) transition.to(Caption, {.time = 150, .x = w - 4 - half});
  } else {
    BackButton->isVisible = false;
  }
}

// [SECTION] Rows

void CustomList::showIcon(const SpritePtr& icon, int frame) {
  // A frame of 0 or less hides the icon and leaves its old frame in place.
  icon->isVisible = frame > 0;
  if (frame > 0) icon->setFrameNumber(frame);
}

// Makes a slot show item `k`, or nothing when there is no such item. Slots are reused while
// scrolling, so each part has to be set or hidden here, or it would keep the look of its previous
// item.
void CustomList::bindSlot(Slot& slot, int k) {
  const Theme* th = theme();
  const kx::Props& p = *Props;
  const PropsPtr item = itemAt(k);
  const bool edit = p.flag("editMode");

  // Index 0 means no selection, hence the test on `k`. The selection colour takes precedence over
  // an item's own background and is shown even with `disableBGColor`.
  if (k == int(p.num("selectedIndex")) && k > 0) {
    slot.bar->setFillColor(th->colorOf("ListItemSelectedColor"));
    slot.bar->isVisible = true;
  } else {
    slot.bar->isVisible = false;
    if (item && !p.flag("disableBGColor")) {
      const Color c = (*item)["bgColor"].isList() ? (*item)["bgColor"].asColor() : p["color"].asColor();
      slot.bar->setFillColor({c.r, c.g, c.b, 0.25f});
      slot.bar->isVisible = true;
    }
  }

  showIcon(slot.iconR, item ? int(item->num("iconR")) : 0);
  showIcon(slot.iconL, item ? int(item->num("iconL")) : 0);
  // Runs after the item's own icons are set and replaces them for the time of editing. The next
  // binding outside edit mode brings them back.
  if (edit && item) {
    if (p.flag("allowDelete")) showIcon(slot.iconL, th->frameOf("Icon_List_Delete"));
    if (p.flag("allowSort")) showIcon(slot.iconR, th->frameOf("Icon_List_Move"));
  }

  const DisplayObjectPtr content = item ? (*item)["content"].asDisplay() : nullptr;
  const DisplayObjectPtr held = slot.content.lock();
  // A content the slot held may have moved on to another slot already while the rows shift.
  if (held && held != content && !held->removed() && held->parent() == slot.holder.get()) {
    held->isVisible = false;
    if (gui.Stage) gui.Stage->insert(held);
  }
  // Slots hold contents weakly, so the handle is dropped even when the content has already moved
  // elsewhere.
  slot.content.reset();
  if (content && !content->removed()) {
    content->x = content->y = 0;
    slot.holder->insert(content);
    content->isVisible = true;
    slot.content = content;
  }
  const double iconSize = p.num("iconSize", th->ListIconSize), m = frameSize() / 4 + th->MarginX;
  // Depends on the left icon's final visibility, so the icons must be settled first. With a frame
  // of 32, a margin of 4 and icons of 20, the content starts at 12, or at 36 beside an icon.
  slot.holder->x = slot.iconL->isVisible ? m + iconSize + 4 : m;
}

// Turns `listY` into a shift of the rows and a first item. Unless forced, it binds slots again
// only when the first item changes, so changed item data needs `force`.
void CustomList::_arrangeList(bool force) {
  if (!valid() || !built() || !Rows) return;
  // When everything fits, the list is pinned to the top. Otherwise, passing either end puts it
  // back at the limit and stops the scroll speed.
  if (listMinY >= 0) {
    listY = 0;
  } else if (listY > 0) {
    listY = 0;
    speedY = 0;
  } else if (listY < listMinY) {
    listY = listMinY;
    speedY = 0;
  }
  const double H = itemH();
  // The remainder with the divisor's sign: in (−H, 0].
  const double rest = listY - std::floor(listY / -H) * -H;
  // For rows of 30 and `listY` at -75 the remainder is -15 and the offset below is 2: the first
  // slot shows item 3, half of it above the top edge.
  Rows->y = std::floor(rest);
  _positionScrollbar();
  itemOffset = int(std::floor(-listY / H));
  if (!force && itemOffset == lastOffset_) return;
  lastOffset_ = itemOffset;
  // Slots count from 0 and items from 1, hence the added 1.
  for (size_t i = 0; i < slots.size(); ++i) bindSlot(slots[i], int(i) + 1 + itemOffset);
}

// [SECTION] Scrollbar

void CustomList::_applyScrollbar() {
  if (!valid() || !built()) return;
  const kx::Props& p = *Props;
  while (Scrollbar->numChildren() > 0) Scrollbar->childAt(Scrollbar->numChildren() - 1)->removeSelf();
  // With mode "never" these stay null, which is how _positionScrollbar knows there is nothing to
  // move.
  Track = Thumb = nullptr;
  transition.cancel(Scrollbar);
  Scrollbar->isVisible = false;
  if (p.text("scrollbar") == "never") return;
  const double f = frameSize(), h = Shape.H();
  const bool caption = !p.text("caption").empty();
  // The track stays 8 units shorter than the space below the caption, and edit mode takes off one
  // more frame.
  double T = caption ? h - f - 8 : h - 8;
  if (p.flag("editMode")) T -= f;
  Scrollbar->x = Shape.W() - 8;
  Scrollbar->y = caption ? f + 2 : 2;
  const Color bg = p["scrollbarBGColor"].asColor({0, 0, 0, 1});
  Track = std::make_shared<kx::Shape>(4, std::max(0.0, T), 0);
  Track->anchorX = Track->anchorY = 0;
  Track->setFillColor({bg.r, bg.g, bg.b, float(p.num("scrollbarAlpha", 1))});
  Scrollbar->insert(Track);
  const int n = count();
  // The thumb's share of the track is slots over items: 12 slots and 48 items give a quarter. An
  // empty list gives a full thumb, and so does one with fewer items than slots.
  const double r = std::clamp(n > 0 ? double(numItems) / n : 1.0, 0.001, 1.0);
  const Color fg = p["scrollbarColor"].asColor({1, 1, 1, 1});
  Thumb = std::make_shared<kx::Shape>(4, std::max(0.0, T * r), 0);
  Thumb->anchorX = Thumb->anchorY = 0;
  Thumb->setFillColor({fg.r, fg.g, fg.b, 0.78f});
  Scrollbar->insert(Thumb);
}

void CustomList::_positionScrollbar() {
  if (!valid() || !Scrollbar || !Thumb || !Track) return;
  const std::string& mode = Props->text("scrollbar");
  if (mode != "always" && !(mode == "onScroll" && isSliding)) return;
  // Stops a running fade before the bar is made fully opaque; the fade would otherwise go on
  // changing its alpha.
  transition.cancel(Scrollbar);
  Scrollbar->isVisible = true;
  Scrollbar->alpha = 1;
  const double travel = Track->height() - Thumb->height();
  // Both values are negative while scrolling, so the ratio runs from 0 at the top to 1 at the end:
  // -165 of -330 puts the thumb halfway. The test also avoids dividing by zero.
  Thumb->y = listMinY >= 0 ? 0 : listY / listMinY * travel;
}

}  // namespace kx
