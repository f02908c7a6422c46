// The toolkit's dynamic values and the property record every widget carries.
//
// A widget's `Props` is the caller's own record, completed in place by the toolkit: callers put
// keys of their own in it (`myNum`, `customData`), the toolkit fills defaults per key, and Set and
// Get work by property name. So a property is a `Value`: nothing, a flag, a number, a text, a list
// (colours are lists of three or four numbers), a handler, or a display object.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/display.h"
#include "engine/types.h"

namespace kx {

class Widget;
using WidgetPtr = std::shared_ptr<Widget>;
class Props;
using PropsPtr = std::shared_ptr<Props>;
struct WidgetEvent;
using Handler = std::function<void(const WidgetEvent&)>;

class Value {
 public:
  using List = std::vector<Value>;

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int n) : v_(double(n)) {}
  Value(double n) : v_(n) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Handler h) : v_(std::move(h)) {}
  // A record inside a value (a dialog's button, a caller's data), shared, not copied.
  Value(PropsPtr r) : v_(std::move(r)) {}
  // A colour becomes the list {r, g, b, a}.
  Value(Color c) : v_(List{double(c.r), double(c.g), double(c.b), double(c.a)}) {}
  // Display objects are held weakly: a record in a widget must never keep its own parent alive.
  Value(const DisplayObjectPtr& d) : v_(std::weak_ptr<DisplayObject>(d)) {}
  template <class T>
    requires std::is_base_of_v<DisplayObject, T>
  Value(const std::shared_ptr<T>& d) : Value(DisplayObjectPtr(d)) {}

  bool isNone() const { return v_.index() == 0; }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isList() const { return std::holds_alternative<List>(v_); }
  bool isHandler() const { return std::holds_alternative<Handler>(v_); }
  bool isDisplay() const { return std::holds_alternative<std::weak_ptr<DisplayObject>>(v_); }
  bool isRecord() const { return std::holds_alternative<PropsPtr>(v_); }

  // Set and not false, as a condition reads it.
  bool truthy() const { return !isNone() && !(isBool() && !std::get<bool>(v_)); }
  // Exactly the flag true (not merely something set).
  bool isTrue() const { return isBool() && std::get<bool>(v_); }
  bool asBool() const { return isBool() && std::get<bool>(v_); }
  // The number, or `fallback` for anything else (a text is not read as a number here).
  double asNumber(double fallback = 0) const { return isNumber() ? std::get<double>(v_) : fallback; }
  const std::string& asText() const;
  const List& asList() const;
  const Handler& asHandler() const;
  DisplayObjectPtr asDisplay() const;
  // The record, or nullptr.
  PropsPtr asRecord() const;
  // A colour from a list of three or four numbers; `fallback` for anything else.
  Color asColor(Color fallback = {1, 1, 1, 1}) const;

  // Empty text counts as absent for the defaults.
  bool isEmptyText() const { return isText() && std::get<std::string>(v_).empty(); }
  // The value as a caption: flags as "true"/"false", numbers as the shortest text that reads back.
  std::string toText() const;

  // Same kind and same content; handlers are equal only to themselves being absent, display
  // objects when they are the same object.
  bool operator==(const Value& o) const;

 private:
  std::variant<std::monostate, bool, double, std::string, List, Handler, std::weak_ptr<DisplayObject>, PropsPtr> v_;
};

// Number text as captions show it: 3 → "3", 2.5 → "2.5".
std::string numberToText(double n);

class Props {
 public:
  using Field = std::pair<const std::string, Value>;
  Props() = default;
  Props(std::initializer_list<Field> init) : fields_(init) {}

  // Present and not nothing.
  bool has(std::string_view key) const;
  // The value, or nothing when absent.
  const Value& operator[](std::string_view key) const;
  void set(const std::string& key, Value v) { fields_[key] = std::move(v); }
  void erase(std::string_view key);
  void clear() { fields_.clear(); }
  bool empty() const { return fields_.empty(); }

  double num(std::string_view key, double fallback = 0) const { return (*this)[key].asNumber(fallback); }
  bool flag(std::string_view key) const { return (*this)[key].truthy(); }
  // The text, or "" when the value is no text.
  const std::string& text(std::string_view key) const { return (*this)[key].asText(); }

  const std::map<std::string, Value, std::less<>>& fields() const { return fields_; }

 private:
  std::map<std::string, Value, std::less<>> fields_;
};

inline PropsPtr makeProps(std::initializer_list<Props::Field> init = {}) { return std::make_shared<Props>(init); }

// The touch event record widget handlers receive.
struct WidgetEvent {
  WidgetPtr Widget;
  PropsPtr Props;
  std::string name;
  double x = 0, y = 0;    // the touch in the stage's coordinates
  double lx = 0, ly = 0;  // the touch in the widget's own coordinates
  bool inside = true;
  Value value;
  bool toggleState = false;
  // A confirm dialog's button number and the dialog's data.
  int button = 0;
  Value customData;
  // A custom list's list and item, the item's index, and the position of a removed item.
  PropsPtr List;
  PropsPtr Item;
  int selectedIndex = 0;
  int pos = 0;
};

// Calls the handler stored under `key` of the record, if there is one.
void callHandler(const Props& props, std::string_view key, const WidgetEvent& e);

}  // namespace kx
