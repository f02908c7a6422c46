// Dispatch of touches, taps, keys and system events.
//
// A touch goes to the front-most visible object under it that has a touch listener; a listener on a
// group also receives touches on the group's children. A listener that returns false passes the touch
// on to what lies behind. An object can take the focus of a touch: it then receives every later phase
// of that touch, wherever it goes, until the touch ends or the focus is released.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"

namespace kx {

using KeyListener = std::function<bool(const KeyEvent&)>;
using SystemListener = std::function<void(const SystemEvent&)>;
using ListenerId = uint64_t;

class Input {
 public:
  // A touch that ends within this distance of where it began is also a tap.
  static constexpr double kTapSlop = 10;

  explicit Input(std::weak_ptr<Group> stage) : stage_(std::move(stage)) {}

  void dispatchTouch(const RawTouch& raw, double now);
  void dispatchKey(const KeyEvent& e);
  void dispatchSystem(const SystemEvent& e);
  // To the front-most object under the pointer, or its nearest ancestor, with a wheel listener
  // that takes it.
  void dispatchWheel(WheelEvent e);

  void setFocus(const DisplayObjectPtr& object, int touchId);
  void releaseFocus(int touchId);
  DisplayObject* focus(int touchId) const;

  // Key listeners run in the order they were added until one returns true.
  ListenerId addKeyListener(KeyListener l);
  void removeKeyListener(ListenerId id);
  ListenerId addSystemListener(SystemListener l);
  void removeSystemListener(ListenerId id);

  // Visible objects under a content point, front to back (pictures, shapes, texts, lines; not groups).
  std::vector<DisplayObjectPtr> hitTest(double x, double y) const;

 private:
  struct TouchState {
    double xStart, yStart;
    std::weak_ptr<DisplayObject> focus;
    bool focused = false;  // a touch whose focus object went away is not handed to others
  };
  bool deliverToHits(TouchEvent e);
  // What would take a tap here, front to back: every object hit, and the groups holding them,
  // that has a tap listener.
  std::vector<DisplayObjectPtr> tapTakers(double x, double y) const;
  void deliverTap(double x, double y, const std::vector<DisplayObjectPtr>& takers);
  std::weak_ptr<Group> stage_;
  std::map<int, TouchState> touches_;
  std::vector<std::pair<ListenerId, KeyListener>> keys_;
  std::vector<std::pair<ListenerId, SystemListener>> systems_;
  ListenerId nextId_ = 1;
};

}  // namespace kx
