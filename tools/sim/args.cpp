/*
 * Splits a line into words through a cursor that only moves forward, and turns them into strings
 * or range-checked numbers. Each checked reader sets its output only on success; on failure it
 * returns false and leaves a message in `error_`. A caller reads the words in order and ends with
 * `finish`.
 */
#include "tools/sim/args.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kx::sim {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// Fifteen digits hide binary rounding: 0.1 prints as 0.1, not 0.10000000000000001.
std::string showNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

Args::Args(std::string_view text, std::string_view usage) : text_(text), usage_(usage) {}

bool Args::fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  return false;
}

// The result is a view into the caller's text, which must therefore outlive this object. An empty
// view means that no word is left.
std::string_view Args::next() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  const size_t start = pos_;
  while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

bool Args::more() const {
  for (size_t i = pos_; i < text_.size(); ++i)
    if (!isSpace(text_[i])) return true;
  return false;
}

bool Args::word(std::string& out, std::string_view what) {
  const std::string_view w = next();
  if (w.empty()) return fail("missing " + std::string(what) + " (" + usage_ + ")");
  out = w;
  return true;
}

bool Args::integer(long long& out, std::string_view what, long long lo, long long hi) {
  std::string w;
  if (!word(w, what)) return false;
  long long v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // A value too big for `long long` gets the same message as one outside lo..hi.
  if (ec == std::errc::result_out_of_range)
    return fail(std::string(what) + " " + w + " is out of range " + std::to_string(lo) + ".." +
                std::to_string(hi));
  if (ec != std::errc() || end != w.data() + w.size())
    return fail(std::string(what) + " \"" + w + "\" is not a whole number");
  if (v < lo || v > hi)
    return fail(std::string(what) + " " + w + " is out of range " + std::to_string(lo) + ".." +
                std::to_string(hi));
  out = v;
  return true;
}

bool Args::number(double& out, std::string_view what, double lo, double hi) {
  std::string w;
  if (!word(w, what)) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // `from_chars` accepts "inf" and "nan", and a NaN would slip through the range test below, since
  // both its comparisons are false.
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
    return fail(std::string(what) + " \"" + w + "\" is not a number");
  if (v < lo || v > hi)
    return fail(std::string(what) + " " + w + " is out of range " + showNumber(lo) + ".." + showNumber(hi));
  out = v;
  return true;
}

std::string Args::rest() {
  // Skips a single separator, so "  hi" comes back as " hi".
  if (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  std::string r(text_.substr(pos_));
  pos_ = text_.size();
  return r;
}

std::string Args::restWords() {
  std::string r;
  for (std::string_view w = next(); !w.empty(); w = next()) {
    if (!r.empty()) r += ' ';
    r += w;
  }
  return r;
}

bool Args::finish() {
  if (!more()) return true;
  const std::string_view w = next();
  return fail("unexpected \"" + std::string(w) + "\" (" + usage_ + ")");
}

}  // namespace kx::sim
