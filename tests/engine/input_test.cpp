// Input: hit-testing and delivery of touches, touch focus, taps, key and system listeners.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

// Every test gets its own engine on a headless backend, so no object, listener or focus carries
// over. Tests feed raw touches through `touch`, listeners append to `log`, and `take` reads the
// log back in the order the calls came.
class InputTest : public ::testing::Test {
 protected:
  Engine engine{makeHeadlessBackend()};
  std::vector<std::string> log;  // "<name> <phase>" for every touch a listener saw

  // Feeds one touch phase and runs the frame that dispatches it.
  void touch(TouchPhase phase, double x, double y, int id = 0) {
    // The cast holds because the fixture itself made the backend headless. The frame after each
    // push dispatches that one phase, so the listeners have run by the time `touch` returns and a
    // test can check or change the scene between phases.
    static_cast<HeadlessBackend&>(engine.backend()).push(RawTouch{phase, x, y, id});
    engine.frame();
  }
  void tap(double x, double y) {
    touch(TouchPhase::began, x, y);
    touch(TouchPhase::ended, x, y);
  }
  // A listener that logs and answers `handled`.
  void listen(const DisplayObjectPtr& obj, const std::string& name, bool handled = true) {
    obj->name = name;
    obj->setTouchListener([this, name, handled](const TouchEvent& e) {
      log.push_back(name + " " + touchPhaseName(e.phase));
      return handled;
    });
  }
  // A logging listener that takes the focus of every touch that begins on it.
  void focusOnBegin(const DisplayObjectPtr& obj, const std::string& name) {
    obj->setTouchListener([this, name](const TouchEvent& e) {
      log.push_back(name + " " + touchPhaseName(e.phase));
      // The event carries a plain pointer while the focus is set from a shared one, hence
      // `shared_from_this`. Passing `e.id` ties the focus to this touch alone and leaves other
      // fingers as they are.
      if (e.phase == TouchPhase::began) engine.input().setFocus(e.target->shared_from_this(), e.id);
      return true;
    });
  }
  // Returns the log and leaves it empty, so each expectation covers only what happened since the
  // last `take`. An unexpected call therefore shows up in the next check.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  using Log = std::vector<std::string>;
};

// [SECTION] Hit-testing

TEST_F(InputTest, TheFrontMostListenerTakesTheTouch) {
  // Rectangles are placed by their centre: `back` covers 50 to 150 on both axes and `front` 70 to
  // 170. So (130, 130) lies in both, (60, 60) only in `back` and (500, 500) in neither.
  auto back = newRect(nullptr, 100, 100, 100, 100);
  auto front = newRect(nullptr, 120, 120, 100, 100);
  listen(back, "back");
  listen(front, "front");
  tap(130, 130);
  EXPECT_EQ(take(), (Log{"front began", "front ended"}));
  tap(60, 60);  // only the back one is there
  EXPECT_EQ(take(), (Log{"back began", "back ended"}));
  tap(500, 500);
  EXPECT_TRUE(take().empty());

  // Stacking follows the order among siblings, so the same point now goes to the other object
  // without either having moved.
  back->toFront();
  tap(130, 130);
  EXPECT_EQ(take(), (Log{"back began", "back ended"}));
}

TEST_F(InputTest, AnUnhandledTouchGoesOnToWhatLiesBehind) {
  auto back = newRect(nullptr, 100, 100, 100, 100);
  auto middle = newRect(nullptr, 100, 100, 100, 100);
  auto front = newRect(nullptr, 100, 100, 100, 100);  // no listener: not in the way
  listen(back, "back");
  listen(middle, "middle", false);
  touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(take(), (Log{"middle began", "back began"}));
  // A listener that answers false must change nothing for those behind it. No focus was set, so
  // the moved phase is hit-tested again and again reaches `middle` and then `back`.
  front->setTouchListener([](const TouchEvent&) { return false; });
  touch(TouchPhase::moved, 105, 100);
  EXPECT_EQ(take(), (Log{"middle moved", "back moved"}));
}

TEST_F(InputTest, AGroupListenerHearsTouchesOnItsChildren) {
  auto g = newGroup();
  // The group's offset adds to its children's positions: on screen they are centred on x = 200,
  // 300 and 400 and each is 50 wide. They span 175 to 225, 275 to 325 and 375 to 425, which leaves
  // x = 250 in a gap.
  g->x = 200;
  auto inner = newGroup(g);
  newRect(inner, 0, 0, 50, 50);  // no listener of its own
  auto handling = newRect(inner, 100, 0, 50, 50);
  auto passing = newRect(inner, 200, 0, 50, 50);
  listen(g, "group");
  listen(handling, "handling");
  listen(passing, "passing", false);

  tap(200, 0);
  EXPECT_EQ(take(), (Log{"group began", "group ended"}));
  tap(300, 0);
  EXPECT_EQ(take(), (Log{"handling began", "handling ended"}));
  tap(400, 0);
  // An unhandled touch climbs from the child through its parents before it goes on to anything
  // behind. `inner` has no listener and is passed over; `handling` answered true above, so there
  // the group was not asked.
  EXPECT_EQ(take(), (Log{"passing began", "group began", "passing ended", "group ended"}));
  // Between the children the group itself is not there.
  tap(250, 0);
  EXPECT_TRUE(take().empty());

  // The event names the object whose listener runs.
  DisplayObject* target = nullptr;
  g->setTouchListener([&](const TouchEvent& e) {
    target = e.target;
    return true;
  });
  tap(200, 0);
  EXPECT_EQ(target, g.get());
}

TEST_F(InputTest, AListenerMayRemoveTheGroupAroundItAndPassTheTouchOn) {
  auto back = newRect(nullptr, 100, 100, 100, 100);
  listen(back, "back");
  auto g = newGroup();
  auto front = newRect(g, 100, 100, 100, 100);
  auto other = newRect(g, 100, 100, 100, 100);
  listen(other, "other");
  // The listener holds the group weakly. A shared pointer would close a ring, group to child to
  // listener to group, and keep the group alive after its removal from the tree.
  front->setTouchListener([this, g = std::weak_ptr<Group>(g)](const TouchEvent&) {
    log.push_back("front");
    if (auto group = g.lock()) group->removeSelf();
    return false;
  });
  // `other` was added later and so lies on top; `front` has to come forward to be asked first.
  front->toFront();
  g.reset();  // the tree held the last reference
  other.reset();
  // `front` takes the whole group out of the tree in the middle of the dispatch. `other` was under
  // the finger too but went with the group, so it must not be called, while `back` still gets the
  // touch that `front` passed on.
  touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(take(), (Log{"front", "back began"}));
}

TEST_F(InputTest, AGroupUnderSeveralHitChildrenIsAskedOnce) {
  auto g = newGroup();
  newRect(g, 100, 100, 50, 50);
  newRect(g, 100, 100, 50, 50);
  // The group answers false, so the search goes on to the second child, which leads to the same
  // group again. The single log entry shows that it is not asked twice for one phase.
  listen(g, "group", false);
  touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(take(), (Log{"group began"}));
}

TEST_F(InputTest, HiddenObjectsAreNotHitButNearlyTransparentOnesAre) {
  auto back = newRect(nullptr, 100, 100, 100, 100);
  auto front = newRect(nullptr, 100, 100, 100, 100);
  listen(back, "back");
  listen(front, "front");

  front->isVisible = false;
  tap(100, 100);
  EXPECT_EQ(take(), (Log{"back began", "back ended"}));

  front->isVisible = true;
  front->alpha = 0.01;  // too faint to be drawn, still there to touch
  tap(100, 100);
  EXPECT_EQ(take(), (Log{"front began", "front ended"}));

  // A hidden group hides its children from touches too.
  auto g = newGroup();
  auto child = newRect(g, 100, 100, 100, 100);
  listen(child, "child");
  // `child` is the front-most object here, so it would take the tap if only its own `isVisible`
  // counted.
  g->isVisible = false;
  tap(100, 100);
  EXPECT_EQ(take(), (Log{"front began", "front ended"}));
}

TEST_F(InputTest, TurnedAndScaledObjectsAreHitInTheirOwnShape) {
  struct Case {
    const char* what;
    double xScale, yScale, rotation;
    // Screen points, chosen to tell the true shape from a simpler one. In the eighth turn (330,
    // 330) lies about 42 along the bar, within its half length of 50. (330, 300) lies about 21
    // along and 21 across, beyond the half height of 5, though still inside the upright box around
    // the turned bar.
    Vec2 inside, outside;
  };
  // A 100 × 10 bar centred on (300, 300).
  const Case cases[] = {
      {"plain", 1, 1, 0, {345, 300}, {300, 310}},        {"quarter turn", 1, 1, 90, {300, 345}, {345, 300}},
      {"eighth turn", 1, 1, 45, {330, 330}, {330, 300}}, {"stretched", 3, 1, 0, {445, 303}, {300, 307}},
      {"mirrored", -1, -4, 0, {255, 318}, {355, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bar = newRect(nullptr, 300, 300, 100, 10);
    bar->xScale = c.xScale;
    bar->yScale = c.yScale;
    bar->rotation = c.rotation;
    listen(bar, "bar");
    tap(c.inside.x, c.inside.y);
    EXPECT_EQ(take(), (Log{"bar began", "bar ended"}));
    tap(c.outside.x, c.outside.y);
    EXPECT_TRUE(take().empty());
    // All cases share one engine and one centre, so a bar left behind would spoil the next ones:
    // the plain bar covers (345, 300), which has to miss in the quarter turn.
    bar->removeSelf();
  }
}

TEST_F(InputTest, AnObjectScaledToNothingIsNotHit) {
  auto back = newRect(nullptr, 360, 640, 720, 1280);
  auto gone = newRect(nullptr, 100, 100, 50, 50);
  listen(back, "back");
  listen(gone, "gone");
  // A scale of zero cannot be inverted, so no touch can be mapped into the object's own
  // coordinates. The object has to count as missed both at its centre and far away, and `back`,
  // which covers 0 to 720 by 0 to 1280, gets both taps.
  gone->xScale = 0;
  tap(100, 100);
  tap(600, 1000);  // far away from it too
  EXPECT_EQ(take(), (Log{"back began", "back ended", "back began", "back ended"}));
}

TEST_F(InputTest, AClipLimitsHits) {
  auto g = newGroup();
  g->x = 100;
  g->y = 100;
  // The clip is in the group's own coordinates, so on screen it covers 100 to 150 on both axes.
  // The rectangle reaches from -100 to 300, so (160, 120) and (90, 90) lie on it and miss only
  // because of the clip.
  g->setClip({0, 0, 50, 50});
  auto r = newRect(g, 0, 0, 400, 400);
  listen(r, "clipped");
  tap(120, 120);
  EXPECT_EQ(take(), (Log{"clipped began", "clipped ended"}));
  tap(160, 120);
  tap(90, 90);
  EXPECT_TRUE(take().empty());

  // A scaled group scales its clip with it.
  g->xScale = 2;
  // The clip now reaches from 100 to 200 across the screen. The point that missed before maps back
  // to (30, 20) in the group and hits.
  tap(160, 120);
  EXPECT_EQ(take(), (Log{"clipped began", "clipped ended"}));
}

// [SECTION] Touch focus

TEST_F(InputTest, TheFocusObjectGetsEveryLaterPhaseWhereverTheTouchGoes) {
  auto a = newRect(nullptr, 100, 100, 100, 100);
  auto b = newRect(nullptr, 500, 500, 100, 100);
  std::vector<TouchEvent> seen;
  a->setTouchListener([&](const TouchEvent& e) {
    seen.push_back(e);
    if (e.phase == TouchPhase::began) engine.input().setFocus(e.target->shared_from_this(), e.id);
    return true;
  });
  // `b` would handle any phase that was hit-tested at (500, 500), so its empty log below shows
  // that the focus goes before hit-testing.
  listen(b, "b");

  touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(engine.input().focus(0), a.get());
  touch(TouchPhase::moved, 500, 500);    // over b
  touch(TouchPhase::moved, 1000, 2000);  // off the screen
  touch(TouchPhase::ended, 500, 500);
  EXPECT_TRUE(take().empty());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].phase, TouchPhase::ended);
  // Positions off the screen arrive as they are, not clamped to its edge.
  EXPECT_EQ(seen[2].x, 1000);
  EXPECT_EQ(seen[3].target, a.get());
  EXPECT_DOUBLE_EQ(seen[3].xStart, 100);
  EXPECT_DOUBLE_EQ(seen[3].yStart, 100);
  EXPECT_EQ(engine.input().focus(0), nullptr);  // it ended with its touch

  // The next touch is hit-tested afresh.
  tap(500, 500);
  EXPECT_EQ(take(), (Log{"b began", "b ended"}));
}

TEST_F(InputTest, ReleasingTheFocusHandsLaterPhasesBackToHitTesting) {
  auto a = newRect(nullptr, 100, 100, 100, 100);
  auto b = newRect(nullptr, 500, 500, 100, 100);
  a->setTouchListener([this](const TouchEvent& e) {
    log.push_back(std::string("a ") + touchPhaseName(e.phase));
    // Takes the focus when the touch begins and gives it up at the first later phase. The move to
    // (120, 100) therefore still reaches `a` through the focus, and the next one is hit-tested and
    // finds `b`, although the touch never began there.
    if (e.phase == TouchPhase::began)
      engine.input().setFocus(e.target->shared_from_this(), e.id);
    else
      engine.input().releaseFocus(e.id);
    return true;
  });
  listen(b, "b");
  touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(engine.input().focus(0), a.get());
  touch(TouchPhase::moved, 120, 100);
  EXPECT_EQ(engine.input().focus(0), nullptr);
  touch(TouchPhase::moved, 500, 500);
  touch(TouchPhase::ended, 500, 500);
  EXPECT_EQ(take(), (Log{"a began", "a moved", "b moved", "b ended"}));
}

TEST_F(InputTest, ARemovedFocusObjectSwallowsTheRestOfItsTouch) {
  auto a = newRect(nullptr, 100, 100, 100, 100);
  auto b = newRect(nullptr, 100, 100, 300, 300);  // behind a, and around it
  a->toFront();
  focusOnBegin(a, "a");
  listen(b, "b");
  touch(TouchPhase::began, 100, 100);
  a->removeSelf();
  // The point lies inside `b`, which would handle the touch if it were hit-tested. Removing the
  // focus object is thus unlike releasing the focus: the rest of the touch goes to nobody.
  touch(TouchPhase::moved, 110, 100);
  touch(TouchPhase::ended, 110, 100);
  EXPECT_EQ(take(), (Log{"a began"}));
  EXPECT_EQ(engine.input().focus(0), nullptr);

  // Also when the last handle to it is gone.
  auto c = newRect(nullptr, 300, 300, 50, 50);
  focusOnBegin(c, "c");
  touch(TouchPhase::began, 300, 300);
  c->removeSelf();
  // The tree let go of the object one line above and the test does so here, so the last phase
  // arrives for a focus object that the scene and the test no longer hold.
  c.reset();
  touch(TouchPhase::ended, 300, 300);
  EXPECT_EQ(take(), (Log{"c began"}));
  // Only the interrupted touch is swallowed; a new one with the same id is hit-tested as usual.
  tap(100, 100);
  EXPECT_EQ(take(), (Log{"b began", "b ended"}));
}

TEST_F(InputTest, TouchesWithDifferentIdsKeepTheirOwnFocus) {
  auto a = newRect(nullptr, 100, 100, 100, 100);
  auto b = newRect(nullptr, 500, 500, 100, 100);
  focusOnBegin(a, "a");
  focusOnBegin(b, "b");
  touch(TouchPhase::began, 100, 100, 1);
  touch(TouchPhase::began, 500, 500, 2);
  // The two fingers swap places, so hit-testing would give each move to the wrong object. They
  // then lift in the opposite order over neither object, which shows that the end of one touch
  // leaves the other's focus alone.
  touch(TouchPhase::moved, 500, 500, 1);
  touch(TouchPhase::moved, 100, 100, 2);
  touch(TouchPhase::ended, 0, 0, 2);
  touch(TouchPhase::ended, 0, 0, 1);
  EXPECT_EQ(take(), (Log{"a began", "b began", "a moved", "b moved", "b ended", "a ended"}));
}

TEST_F(InputTest, PhasesOfATouchThatNeverBeganAreIgnored) {
  auto a = newRect(nullptr, 100, 100, 100, 100);
  listen(a, "a");
  touch(TouchPhase::moved, 100, 100, 7);
  touch(TouchPhase::ended, 100, 100, 7);
  touch(TouchPhase::cancelled, 100, 100, 7);
  EXPECT_TRUE(take().empty());
}

// [SECTION] Taps

TEST_F(InputTest, ATapIsATouchThatEndsNearWhereItBegan) {
  auto a = newRect(nullptr, 300, 300, 400, 400);
  std::vector<Vec2> taps;
  a->setTapListener([&](const TapEvent& e) {
    taps.push_back({e.x, e.y});
    return true;
  });
  // The slop is a straight-line distance, not a limit for each axis. Moving 0.6 of it on both axes
  // gives about 0.85 of the slop, a tap; 0.75 on both gives about 1.06, no tap, although each axis
  // alone is within it.
  const double slop = Input::kTapSlop;
  struct Case {
    const char* what;
    Vec2 end;
    bool tap;
  };
  const Case cases[] = {
      {"in place", {300, 300}, true},
      {"just inside", {300 + slop * 0.6, 300 + slop * 0.6}, true},
      {"just outside", {300 + slop * 0.75, 300 + slop * 0.75}, false},
      {"far", {400, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    taps.clear();
    touch(TouchPhase::began, 300, 300);
    // The rectangle spans 100 to 500, so even the far case lifts over the object and is turned
    // down for its distance alone.
    touch(TouchPhase::ended, c.end.x, c.end.y);
    EXPECT_EQ(taps.size(), c.tap ? 1u : 0u);
  }

  // A touch that wanders off and comes back is still a tap; a cancelled one never is.
  taps.clear();
  touch(TouchPhase::began, 300, 300);
  // Only the start and the end are compared: the move goes 150 away, but the touch ends 2 from
  // where it began.
  touch(TouchPhase::moved, 450, 300);
  touch(TouchPhase::ended, 302, 300);
  touch(TouchPhase::began, 300, 300);
  touch(TouchPhase::cancelled, 300, 300);
  ASSERT_EQ(taps.size(), 1u);
  // The tap reports where the finger lifted, not where it came down at 300.
  EXPECT_DOUBLE_EQ(taps[0].x, 302);
}

TEST_F(InputTest, TapsGoFrontToBackUntilHandled) {
  auto back = newRect(nullptr, 100, 100, 100, 100);
  auto g = newGroup();
  auto front = newRect(g, 100, 100, 100, 100);
  std::vector<std::string> seen;
  back->setTapListener([&](const TapEvent& e) {
    seen.push_back("back");
    EXPECT_EQ(e.target, back.get());
    return true;
  });
  front->setTapListener([&](const TapEvent&) {
    seen.push_back("front");
    return false;
  });
  g->setTapListener([&](const TapEvent&) {
    seen.push_back("group");
    return false;
  });
  tap(100, 100);
  // Taps take the same path as touches: the object, then its parent group, then what lies behind,
  // until one answers true.
  EXPECT_EQ(seen, (std::vector<std::string>{"front", "group", "back"}));
}

// The tap of a touch goes to what lay under the finger as it lifted: not to what the lift put
// there (a backdrop a released button opens), and not past what the lift removed that would have
// taken it (the backdrop of a dialog that the release closes).
TEST_F(InputTest, ATapGoesToWhatLayUnderTheFingerAsItLifted) {
  // Creation order stacks these from back to front: `below`, `backdrop`, `button`.
  auto below = newRect(nullptr, 100, 100, 100, 100);
  auto backdrop = newRect(nullptr, 100, 100, 100, 100);
  auto button = newRect(nullptr, 100, 100, 50, 50);
  DisplayObjectPtr cover;
  std::vector<std::string> seen;
  auto tapper = [&](const char* name) {
    // `name` is copied because the returned listener outlives the call to `tapper`; `seen` belongs
    // to the test and can be held by reference.
    return [&seen, name](const TapEvent&) {
      seen.push_back(name);
      return true;
    };
  };
  below->setTapListener(tapper("below"));
  backdrop->setTapListener(tapper("backdrop"));
  // The button's release closes its backdrop and itself.
  button->setTouchListener([&](const TouchEvent& e) {
    if (e.phase == TouchPhase::ended) {
      button->removeSelf();
      backdrop->removeSelf();
    }
    return true;
  });
  // The button has no tap listener, so the tap was due to `backdrop`, which the release has just
  // removed. It must not fall through to `below`, which is still there and would take it.
  tap(100, 100);
  EXPECT_TRUE(seen.empty()) << "the closed backdrop swallowed it";

  // A release that opens a cover: the cover gets later taps, not this one.
  below->setTouchListener([&](const TouchEvent& e) {
    // Testing `cover` keeps later releases from opening another one.
    if (e.phase == TouchPhase::ended && !cover) {
      cover = newRect(nullptr, 100, 100, 400, 400);
      cover->setTapListener(tapper("cover"));
    }
    return true;
  });
  tap(100, 100);
  EXPECT_EQ(seen, std::vector<std::string>{"below"});
  tap(100, 100);
  EXPECT_EQ(seen, (std::vector<std::string>{"below", "cover"}));
}

// [SECTION] Keys and system events

TEST_F(InputTest, KeyListenersRunInOrderUntilOneHandlesTheKey) {
  std::vector<std::string> seen;
  auto add = [&](const std::string& name, bool handled) {
    return engine.input().addKeyListener([&seen, name, handled](const KeyEvent& e) {
      seen.push_back(name + " " + e.keyName);
      return handled;
    });
  };
  add("first", false);
  const ListenerId second = add("second", true);
  add("third", true);

  engine.input().dispatchKey({"back", KeyPhase::down});
  EXPECT_EQ(seen, (std::vector<std::string>{"first back", "second back"}));
  seen.clear();
  engine.input().removeKeyListener(second);
  // This key takes the whole way through the backend's queue and a frame, where the one above was
  // dispatched directly. With `second` gone, `first` passes the key on and `third` is reached.
  static_cast<HeadlessBackend&>(engine.backend()).push(KeyEvent{"left", KeyPhase::up});
  engine.frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"first left", "third left"}));
}

TEST_F(InputTest, KeyListenersMayChangeTheListDuringDispatch) {
  std::vector<std::string> seen;
  // The listener needs its own id, which exists only once `addKeyListener` has returned. It
  // captures both variables by reference and reads them at dispatch, when they are set.
  ListenerId self = 0, victim = 0;
  self = engine.input().addKeyListener([&](const KeyEvent&) {
    seen.push_back("self");
    engine.input().removeKeyListener(self);
    engine.input().removeKeyListener(victim);
    engine.input().addKeyListener([&](const KeyEvent&) {
      seen.push_back("added");
      return false;
    });
    return false;
  });
  victim = engine.input().addKeyListener([&](const KeyEvent&) {
    seen.push_back("victim");
    return false;
  });
  engine.input().addKeyListener([&](const KeyEvent&) {
    seen.push_back("last");
    return false;
  });

  engine.input().dispatchKey({"a", KeyPhase::down});
  // A listener removed before its turn is skipped, one added during the dispatch waits for the
  // next, and removing the running one does not make the walk miss `last`.
  EXPECT_EQ(seen, (std::vector<std::string>{"self", "last"}));
  seen.clear();
  engine.input().dispatchKey({"a", KeyPhase::down});
  // The new listener joined at the end of the list. There is only one of it, because `self` ran
  // once.
  EXPECT_EQ(seen, (std::vector<std::string>{"last", "added"}));
}

TEST_F(InputTest, SystemEventsReachEveryListener) {
  std::vector<std::string> seen;
  auto name = [](const SystemEvent& e) { return e.type == SystemEventType::suspend ? "suspend" : "resume"; };
  engine.input().addSystemListener(
      [&](const SystemEvent& e) { seen.push_back(std::string("a ") + name(e)); });
  const ListenerId b = engine.input().addSystemListener(
      [&](const SystemEvent& e) { seen.push_back(std::string("b ") + name(e)); });
  auto& backend = static_cast<HeadlessBackend&>(engine.backend());
  // Both events wait for the same frame. They come out in the order they were pushed, and each
  // reaches both listeners before the next starts; these listeners return nothing, so none can
  // stop an event as a key listener can.
  backend.push(SystemEvent{SystemEventType::suspend});
  backend.push(SystemEvent{SystemEventType::resume});
  engine.frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"a suspend", "b suspend", "a resume", "b resume"}));
  seen.clear();
  engine.input().removeSystemListener(b);
  engine.input().dispatchSystem({SystemEventType::resume});
  EXPECT_EQ(seen, (std::vector<std::string>{"a resume"}));
}

// [SECTION] Ending the app

// The window's close goes to the app's handler, which may ask first; a termination signal ends the
// app whatever the handler would say.
TEST_F(InputTest, AWindowCloseMayBeAnsweredButASignalEndsTheApp) {
  auto& backend = static_cast<HeadlessBackend&>(engine.backend());
  int asked = 0;
  // Answers true the first time, which keeps the app running, and would answer false from then on.
  // The count also shows whether it was asked at all.
  engine.setCloseHandler([&] { return ++asked == 1; });
  backend.push(QuitEvent{true});
  engine.frame();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(engine.quitRequested()) << "the handler asked the player";
  backend.push(QuitEvent{false});
  engine.frame();
  // The count has not moved: the second event ended the app without asking the handler.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(engine.quitRequested());

}

}  // namespace
}  // namespace kx
