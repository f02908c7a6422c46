// The custom list: row slots and culling, the scroll range, drag and inertia, the scrollbar,
// taps, selection, another list, deletion, edit mode, the wheel, and removal.
#include "toolkit/custom_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// The list sits at (60, 200), 600 × 400, without a caption unless a test gives one.
constexpr double kX = 60, kY = 200, kW = 600, kH = 400;

// items() builds the records and remembers their content groups, and make() wraps a list around
// them and collects what onSelect reports. Without a caption, item i covers y from (i - 1) * H()
// to i * H() below kY while the list is unscrolled.
class CustomListTest : public ToolkitFixture {
 protected:
  // n items, each with a small group as its content; `extra` fields for every item.
  PropsPtr items(int n, Props extra = {}) {
    Value::List list;
    for (int i = 1; i <= n; ++i) {
      auto content = newGroup();
      newRect(content, 0, 0, 20, 20);
      auto item = makeProps({{"content", content}, {"myIndex", i}});
      for (const auto& [k, v] : extra.fields()) item->set(k, v);
      list.push_back(item);
      // Kept here so that a content can still be examined after its item or list is gone. A second
      // call to items() appends, so earlier indices stay valid; item i of the first call is at i -
      // 1.
      contents_.push_back(content);
    }
    return makeList(list);
  }
  // `extra` is applied last and can replace any default. The static cast checks nothing and relies
  // on NewCustomList making a CustomList; a null result stays null.
  std::shared_ptr<CustomList> make(const PropsPtr& list, Props extra = {}) {
    auto p = makeProps({{"theme", "theme_1"}, {"name", "LST_TEST"}, {"x", kX}, {"y", kY}, {"width", kW},
                        {"height", kH}, {"list", list},
                        {"onSelect", Handler([this](const WidgetEvent& e) { selected_.push_back(e.selectedIndex); })}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::static_pointer_cast<CustomList>(gui_->NewCustomList(p));
  }
  // Row height comes from the theme, so touch points and expected offsets below are multiples of
  // it, not fixed numbers.
  double H() const { return gui_->theme("theme_1")->widgetFrameSize; }
  // A drag from (x, y0) to (x, y1) in steps, then a release where it ended.
  void drag(double y0, double y1, int steps, double x = kX + 300) {
    // Each step takes one frame, so the speed at release is (y1 - y0) / steps per frame: 300 to
    // 200 in 5 steps moves 20 units a frame.
    touch(TouchPhase::began, x, y0);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
      touch(TouchPhase::moved, x, y0 + (y1 - y0) * i / steps);
      frames(1);
    }
    touch(TouchPhase::ended, x, y1);
    frames(1);
  }
  std::vector<GroupPtr> contents_;
  std::vector<int> selected_;
};

TEST_F(CustomListTest, AHundredItemsUseOnlyTheRowSlots) {
  auto l = make(items(100));
  ASSERT_TRUE(l);
  EXPECT_TRUE(printed("--> Widgets.NewCustomList(): Created new widget 'LST_TEST'."));
  // `numItems` counts row slots, not list items: the rows that fit, rounded down, plus two. With
  // rows 50 high that would be 400 / 50 + 2 = 10.
  EXPECT_EQ(l->numItems, int(kH / H()) + 2);
  EXPECT_EQ(l->slots.size(), size_t(l->numItems));
  // The range covers one row more than the 100 items. With rows 50 high the limit would be 400 -
  // 5050 = -4650.
  EXPECT_EQ(l->listMinY, kH - 101 * H());
  // Bound items are shown in their slot; the rest are hidden outside the list.
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const bool bound = i < l->numItems;
    EXPECT_EQ(contents_[i]->isVisible, bound);
    // An unbound item is compared with slot 0, because `slots` is shorter than the list and index
    // i would run past its end.
    EXPECT_EQ(contents_[i]->parent() == l->slots[bound ? i : 0].holder.get(), bound);
  }
  const size_t objects = countObjects(l);
  l->scrollTo(50);
  // scrollTo counts items from 1 and itemOffset counts the rows above the top one, so item 50 on
  // top means 49 rows passed and `contents_[49]` in the first slot.
  EXPECT_EQ(l->itemOffset, 49);
  EXPECT_EQ(contents_[49]->parent(), l->slots[0].holder.get());
  EXPECT_FALSE(contents_[0]->isVisible);
  // Scrolling moves contents between existing slots; a higher count would mean rows are being made
  // while scrolling.
  EXPECT_EQ(countObjects(l), objects);
}

TEST_F(CustomListTest, TheEndOfTheRangeLeavesARowFreeAndBindsNothingPastIt) {
  auto l = make(items(30));
  // Far past the 30 items, so the position has to be clamped to the lower limit.
  l->scrollTo(1000);
  EXPECT_EQ(l->listY, l->listMinY);
  // Slots past the last item hold nothing.
  int empty = 0;
  for (const auto& slot : l->slots)
    if (slot.holder->numChildren() == 0) ++empty;
  // The exact number depends on the row height, but the free row at the end guarantees one.
  EXPECT_GE(empty, 1);
  EXPECT_TRUE(contents_[29]->isVisible);
  // From the content up through its holder to the row itself, whose bottom edge lies one free row
  // above the list's.
  const Bounds last = contents_[29]->parent()->parent()->contentBounds();
  EXPECT_NEAR(last.yMax, kY + kH - H(), 1);
}

TEST_F(CustomListTest, AShortListDoesNotScrollAndItsThumbFillsTheTrack) {
  auto l = make(items(5), {{"scrollbar", "always"}});
  // This holds only while five items and the free row fit into 400, that is, with rows no higher
  // than 66.
  drag(kY + 100, kY + 20, 4);
  EXPECT_EQ(l->listY, 0);
  ASSERT_TRUE(l->Thumb && l->Track);
  EXPECT_EQ(l->Thumb->height(), l->Track->height());
  EXPECT_TRUE(l->Scrollbar->isVisible);
}

TEST_F(CustomListTest, AFlickGoesOnWithInertiaAndTheBarFadesWhenItStops) {
  auto l = make(items(100), {{"scrollbar", "onScroll"}, {"scrollbarAlpha", 0}});
  drag(kY + 300, kY + 200, 5);
  const double released = l->listY;
  // At release the list has moved exactly as far as the finger, 200 - 300; inertia adds to it only
  // from here.
  EXPECT_EQ(released, -100);
  EXPECT_TRUE(l->isSliding);
  EXPECT_TRUE(l->Scrollbar->isVisible);
  EXPECT_EQ(l->Track->fill().index(), 1u);
  // Speed shrinks to 0.92 of itself each frame, so 20 units add up to 20 / 0.08 = 250 and the list
  // ends near -350. After 120 frames the remaining speed is under 0.001.
  frames(120);
  // The last step was 20 units: it travels about 12.5 times that.
  EXPECT_NEAR(l->listY, released - 20 / (1 - 0.92), 3);
  EXPECT_FALSE(l->isSliding);
  frames(15);
  EXPECT_EQ(l->Scrollbar->alpha, 0);
  // A flick must not count as a tap on the row where it began.
  EXPECT_TRUE(selected_.empty());
}

TEST_F(CustomListTest, TapsSelectAfterFiftyMillisecondsAndStopTheInertia) {
  Value::List list = listItems(items(40));
  // Index 2 is the third item, since the vector counts from 0 and the widget from 1.
  list[2].asRecord()->set("selectable", false);
  auto l = make(makeList(list));
  // Item 2 lies at y H..2H.
  touch(TouchPhase::began, kX + 300, kY + 1.5 * H());
  frames(1);
  touch(TouchPhase::ended, kX + 300, kY + 1.5 * H());
  frames(1);
  EXPECT_EQ(l->getIndex(), 2);
  EXPECT_TRUE(l->slots[1].bar->isVisible);
  // The index and the highlight change at the release, but onSelect is held back; it has arrived
  // two frames later.
  EXPECT_TRUE(selected_.empty());
  frames(2);
  EXPECT_EQ(selected_, std::vector<int>{2});
  // The third cannot be selected: nothing happens.
  touch(TouchPhase::began, kX + 300, kY + 2.5 * H());
  touch(TouchPhase::ended, kX + 300, kY + 2.5 * H());
  // Longer than the wait that delivered the first selection, so a late onSelect would be noticed.
  frames(4);
  EXPECT_EQ(l->getIndex(), 2);
  EXPECT_EQ(selected_.size(), 1u);
  // A tap during a slide stops it where it is and selects the item under the finger.
  drag(kY + 300, kY + 100, 4);
  frames(2);
  touch(TouchPhase::began, kX + 300, kY + 10);
  frames(1);
  const double stopped = l->listY;
  touch(TouchPhase::ended, kX + 300, kY + 10);
  // Enough frames for leftover inertia to show as movement, and for the delayed selection to pass.
  frames(10);
  EXPECT_EQ(l->listY, stopped);
  // The finger is 10 below the list's top. With rows 50 high and listY at -260, 270 / 50 = 5.4
  // rounds up to item 6.
  EXPECT_EQ(l->getIndex(), int(std::ceil((10 - stopped) / H())));
}

TEST_F(CustomListTest, ScrollsAndSelectsByProgram) {
  auto l = make(items(100));
  // A fraction is rounded to whole rows, here 2.5 to 3, and a positive amount moves on through the
  // list, making listY negative.
  l->scrollBy(2.5);
  EXPECT_EQ(l->listY, -3 * H());
  l->scrollBy(-10);
  EXPECT_EQ(l->listY, 0);
  l->scrollTo(11);
  EXPECT_EQ(l->listY, -10 * H());
  // The index is clamped to 0 through the item count, where 0 means no selection. Setting it by
  // program does not call onSelect.
  l->setIndex(500);
  EXPECT_EQ(l->getIndex(), 100);
  l->setIndex(-3);
  EXPECT_EQ(l->getIndex(), 0);
  EXPECT_TRUE(selected_.empty());
}

TEST_F(CustomListTest, TheWheelScrollsOneItemANotch) {
  auto l = make(items(100));
  backend_->push(WheelEvent{kX + 300, kY + 100, -3});
  frames(1);
  EXPECT_EQ(l->listY, -3 * H());
  backend_->push(WheelEvent{kX + 300, kY + 100, 10});
  frames(1);
  EXPECT_EQ(l->listY, 0);
  // Outside the list nothing moves.
  backend_->push(WheelEvent{10, 10, -3});
  frames(1);
  EXPECT_EQ(l->listY, 0);
}

TEST_F(CustomListTest, SetListKeepsTheSameListAndResetsForAnother) {
  const PropsPtr first = items(50);
  // With `noSlide` the new list is in place as soon as setList returns, so no frames are run
  // before the checks.
  auto l = make(first, {{"noSlide", true}});
  l->scrollTo(10);
  l->setIndex(12);
  l->setList(first);
  EXPECT_EQ(l->getIndex(), 12);
  EXPECT_EQ(l->listY, -9 * H());
  l->setList(nullptr);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: List:setList(): Specified list table does not exist."));
  EXPECT_EQ(l->getCurrList(), first);
  // These contents are appended at 50 to 52, so `contents_[9]` below is still the first list's
  // tenth item, the one that was in slot 0.
  const PropsPtr second = items(3);
  l->setList(second);
  EXPECT_EQ(l->getCurrList(), second);
  EXPECT_EQ(l->getIndex(), 0);
  EXPECT_EQ(l->listY, 0);
  // The old list's contents are out of the rows.
  EXPECT_FALSE(contents_[9]->isVisible);
  EXPECT_NE(contents_[9]->parent(), l->slots[0].holder.get());
}

TEST_F(CustomListTest, ASlideBringsTheNewRowsInAndTheBackButtonReturns) {
  const PropsPtr parent = items(10);
  // The second argument links the child to its parent list, which is where the back button leads.
  const PropsPtr child = makeList(listItems(items(4)), parent);
  int backs = 0;
  auto l = make(parent, {{"caption", "Players"}, {"onBackButton", Handler([&](const WidgetEvent&) { ++backs; })}});
  l->setList(child, "left");
  // Few enough frames to catch the rows in mid-slide; the 16 after them let it finish at x = 0.
  frames(4);
  EXPECT_LT(l->Rows->x, 0);
  frames(16);
  EXPECT_EQ(l->getCurrList(), child);
  EXPECT_EQ(l->Rows->x, 0);
  EXPECT_TRUE(l->BackButton->isVisible);
  // The caption adds a title bar, so this point hits the back button and not the first row.
  touch(TouchPhase::began, kX + 10, kY + 10);
  touch(TouchPhase::ended, kX + 10, kY + 10);
  frames(20);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(l->getCurrList(), parent);
  EXPECT_FALSE(l->BackButton->isVisible);
}

TEST_F(CustomListTest, DeletingRemovesTheItemAndItsContent) {
  const PropsPtr list = items(20);
  std::vector<int> removed;
  auto l = make(list, {{"onItemRemove", Handler([&](const WidgetEvent& e) { removed.push_back(e.pos); })}});
  l->setIndex(5);
  // Taken before the deletion, since afterwards the list no longer leads to this record.
  const PropsPtr third = listItems(list)[2].asRecord();
  l->deleteItem(list, 3, false);
  EXPECT_TRUE(contents_[2]->removed());
  EXPECT_TRUE(third->empty());
  EXPECT_EQ(listItems(list).size(), 19u);
  EXPECT_EQ(listItems(list)[2].asRecord()->num("myIndex"), 4);
  // The selected number is kept, not the selected item: 5 now stands for what was item 6.
  EXPECT_EQ(l->getIndex(), 5);
  EXPECT_EQ(removed, std::vector<int>{3});

  // With the last argument true the removal is animated: the item is still in the list after two
  // frames and leaves it only at the end.
  l->deleteItem(list, 1, true);
  frames(2);
  EXPECT_EQ(listItems(list).size(), 19u);
  frames(8);
  EXPECT_EQ(listItems(list).size(), 18u);
  EXPECT_TRUE(contents_[0]->removed());

  l->deleteItem(list, 99, false);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: List:deleteItem(): Specified item index does not exist."));
  l->deleteItem(nullptr, 1, false);
  EXPECT_TRUE(printed("!!! WIDGET ERROR: List:deleteItem(): Specified list table does not exist."));
  EXPECT_EQ(listItems(list).size(), 18u);
}

TEST_F(CustomListTest, DeletingTheLastItemsKeepsTheSelectionOnAnItem) {
  const PropsPtr list = items(10);
  auto l = make(list);
  l->setIndex(10);
  l->deleteItem(list, 10, false);
  // Index 10 would now point past the nine items left, so it is pulled back to the last one.
  EXPECT_EQ(l->getIndex(), 9);
}

TEST_F(CustomListTest, EditModeShowsDeleteIconsAndASwipeOpensIt) {
  const PropsPtr list = items(10);
  auto l = make(list, {{"allowDelete", true}, {"readyCaption", "DONE"}});
  // A swipe to the right opens it.
  touch(TouchPhase::began, kX + 100, kY + 100);
  // 100 across against 5 down, so it is read as a swipe and not as a scroll.
  touch(TouchPhase::moved, kX + 200, kY + 105);
  touch(TouchPhase::ended, kX + 200, kY + 105);
  frames(1);
  EXPECT_TRUE((*l->Props)["editMode"].isTrue());
  // False because edit mode is already on and there is nothing to change.
  EXPECT_FALSE(l->editMode(true));
  EXPECT_TRUE(l->slots[0].iconL->isVisible);
  EXPECT_TRUE(l->EditText->isVisible);
  // The delete icon of the second item.
  touch(TouchPhase::began, kX + 10, kY + 1.5 * H());
  touch(TouchPhase::ended, kX + 10, kY + 1.5 * H());
  frames(10);
  EXPECT_EQ(listItems(list).size(), 9u);
  EXPECT_TRUE(contents_[1]->removed());
  // The bottom bar leaves edit mode.
  touch(TouchPhase::began, kX + 300, kY + kH - 5);
  touch(TouchPhase::ended, kX + 300, kY + kH - 5);
  frames(1);
  EXPECT_FALSE((*l->Props)["editMode"].isTrue());
  EXPECT_FALSE(l->EditText->isVisible);
}

TEST_F(CustomListTest, DestroyLeavesTheContentsToTheCaller) {
  auto l = make(items(10));
  l->destroy();
  EXPECT_FALSE(l->valid());
  EXPECT_FALSE(contents_[0]->removed());
  EXPECT_FALSE(contents_[0]->isVisible);
  // The surviving contents are handed to the stage, hidden, so the caller can use them again or
  // remove them.
  EXPECT_EQ(contents_[0]->parent(), engine_->stage().get());
  // Runs on after the destroy, so a frame or touch callback still bound to the list would show up
  // here.
  frames(3);
}

}  // namespace
}  // namespace kx::testing
