/*
 * Turns each call into one JSON line and appends it to a buffer under one mutex, while a second
 * mutex covers the writing to the file. Requests only append; an event also flushes, which pushes
 * out the request lines waiting before it. Text from callers is escaped first, so a quote or line
 * break in it cannot break the line.
 */
#include "server/log.h"

#include <chrono>
#include <ctime>

namespace kx::server {

namespace {

// "2024-03-01T12:00:00.123Z"
std::string utcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // strftime has no fraction of a second, so it is added apart: 1709294400123 ms since the epoch
  // leaves 123, printed as ".123Z".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
  return text;
}

}  // namespace

std::string jsonEscaped(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20;
    // unsigned, they pass through and UTF-8 text stays whole.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out;
}

void Log::request(std::string_view address, std::string_view route, std::string_view action, int status, double ms) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", ms);
  std::string line = "{\"time\":\"" + utcTimestamp() + "\",\"addr\":\"" + jsonEscaped(address) + "\",\"route\":\"" +
                     jsonEscaped(route) + "\",\"action\":\"" + jsonEscaped(action) +
                     "\",\"status\":" + std::to_string(status) + ",\"ms\":" + duration + "}\n";
  std::lock_guard lock(mutex_);
  pending_ += line;
}

void Log::event(std::string_view event, std::string_view detail) {
  const std::string line = "{\"time\":\"" + utcTimestamp() + "\",\"event\":\"" + jsonEscaped(event) +
                           "\",\"detail\":\"" + jsonEscaped(detail) + "\"}\n";
  {
    std::lock_guard lock(mutex_);
    pending_ += line;
  }
  // Called after the block has released mutex_, since flush locks it again and std::mutex is not
  // recursive.
  flush();
}

void Log::flush() {
  // Held while writing, so lines taken by two flushes reach the file in the order they were taken.
  std::lock_guard writing(writing_);
  std::string lines;
  {
    std::lock_guard lock(mutex_);
    // The swap holds mutex_ only briefly, so requests can go on appending during the slow file
    // write.
    lines.swap(pending_);
  }
  if (lines.empty()) return;
  std::fwrite(lines.data(), 1, lines.size(), out_);
  std::fflush(out_);
}

}  // namespace kx::server
