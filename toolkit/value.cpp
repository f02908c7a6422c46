/*
 * Reads values of unknown kind without throwing: an accessor asked for the wrong kind answers with
 * an empty constant, a null pointer or the caller's fallback. A property lookup answers an absent
 * key with a shared nothing value, so lookup and accessor can be chained without checks, as
 * callHandler does.
 */
#include "toolkit/value.h"

#include <cmath>
#include <cstdio>

namespace kx {

namespace {
const std::string kNoText;
const Value::List kNoList;
const Handler kNoHandler;
const Value kNothing;
}  // namespace

std::string numberToText(double n) {
  // Below 1e15 a whole number fits long long and prints without point or exponent: 3.0 gives "3",
  // while 1e15 falls through to "1e+15".
  if (std::isfinite(n) && n == std::floor(n) && std::abs(n) < 1e15) return std::to_string((long long)n);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", n);
  return buf;
}

const std::string& Value::asText() const {
  const auto* s = std::get_if<std::string>(&v_);
  return s ? *s : kNoText;
}

const Value::List& Value::asList() const {
  const auto* l = std::get_if<List>(&v_);
  return l ? *l : kNoList;
}

const Handler& Value::asHandler() const {
  const auto* h = std::get_if<Handler>(&v_);
  return h ? *h : kNoHandler;
}

DisplayObjectPtr Value::asDisplay() const {
  const auto* d = std::get_if<std::weak_ptr<DisplayObject>>(&v_);
  return d ? d->lock() : nullptr;
}

PropsPtr Value::asRecord() const {
  const auto* r = std::get_if<PropsPtr>(&v_);
  return r ? *r : nullptr;
}

Color Value::asColor(Color fallback) const {
  const List& l = asList();
  if (l.size() < 3 || !l[0].isNumber() || !l[1].isNumber() || !l[2].isNumber()) return fallback;
  // A list of three is opaque: {1, 0, 0} gets alpha 1.
  return Color{float(l[0].asNumber()), float(l[1].asNumber()), float(l[2].asNumber()),
               float(l.size() > 3 && l[3].isNumber() ? l[3].asNumber() : 1.0)};
}

std::string Value::toText() const {
  if (isText()) return asText();
  if (isBool()) return asBool() ? "true" : "false";
  if (isNumber()) return numberToText(asNumber());
  return {};
}

// The case numbers are positions in the variant v_, so reordering its alternatives means
// renumbering them here.
bool Value::operator==(const Value& o) const {
  if (v_.index() != o.v_.index()) return false;
  switch (v_.index()) {
    case 0: return true;
    case 1: return std::get<bool>(v_) == std::get<bool>(o.v_);
    case 2: return std::get<double>(v_) == std::get<double>(o.v_);
    case 3: return std::get<std::string>(v_) == std::get<std::string>(o.v_);
    case 4: return std::get<List>(v_) == std::get<List>(o.v_);
    // std::function offers no comparison of two functions, so a handler differs even from itself.
    case 5: return false;
    // Two references whose objects are gone both lock to null and compare equal.
    case 6: return asDisplay() == o.asDisplay();
    default: return asRecord() == o.asRecord();
  }
}

bool Props::has(std::string_view key) const {
  auto it = fields_.find(key);
  return it != fields_.end() && !it->second.isNone();
}

const Value& Props::operator[](std::string_view key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? kNothing : it->second;
}

void Props::erase(std::string_view key) {
  auto it = fields_.find(key);
  if (it != fields_.end()) fields_.erase(it);
}

void callHandler(const Props& props, std::string_view key, const WidgetEvent& e) {
  // A copy: the handler may change or clear the record that holds it.
  Handler h = props[key].asHandler();
  if (h) h(e);
}

}  // namespace kx
