// Hostile loads for the HTTP client, shared by its test and its benchmark: many transfers at once
// from a loopback server that trickles one-byte packets or pours out large bodies, and a large
// download whose file must be synced before it is renamed. `runFlood` pumps like a fast frame loop
// and times every pump.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/http.h"
#include "tests/engine/loopback_server.h"

namespace kx::test {

struct FloodCase {
  const char* name;
  int transfers;      // all started at once
  size_t bodyBytes;   // of each reply
  size_t chunkBytes;  // the server's sends; 0: as much as the socket takes
  bool downloads;     // GETs into files (synced and renamed) rather than posts
};

inline const FloodCase kFloodCases[] = {
    {"40 streams of one-byte packets", 40, 50000, 1, false},
    {"40 replies of 1 MiB at full speed", 40, Http::kMaxReplyBytes, 0, false},
    {"40 downloads of 1 MiB at full speed", 40, size_t{1} << 20, 0, true},
    {"one download of 8 MiB, synced", 1, Http::kMaxDownloadBytes, 0, true},
};

struct FloodResult {
  std::vector<double> pumpMs;     // every pump, in order
  std::vector<double> pumpCpuMs;  // the processor time of each, which waiting does not add to
  int completed = 0;              // completions called
  int whole = 0;                  // of them, without failure and with the whole body or file
  size_t mostPerPump = 0;         // the most completions one pump called
  std::string firstError;
  double runMs = 0;      // from the first request to the last completion
  double destroyMs = 0;  // how long the client took to go away afterwards

  double worst() const { return pumpMs.empty() ? 0 : *std::max_element(pumpMs.begin(), pumpMs.end()); }
  double worstCpu() const {
    return pumpCpuMs.empty() ? 0 : *std::max_element(pumpCpuMs.begin(), pumpCpuMs.end());
  }
  // The q-quantile (0.5: the median).
  double quantile(double q) const {
    if (pumpMs.empty()) return 0;
    std::vector<double> sorted = pumpMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
  }
};

// Runs one case against a fresh server and client, with downloads going into `dir`. Pumps every
// 2 ms until every request completed, for at most 60 s.
inline FloodResult runFlood(const FloodCase& c, const std::string& dir) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  FloodResult result;
  std::string body(c.bodyBytes, 'b');
  for (size_t i = 0; i < body.size(); i += 4096) body[i] = char('a' + i % 26);
  const LoopbackReply reply{.raw = httpReply(200, body), .chunkBytes = c.chunkBytes};
  LoopbackServer server([&](const LoopbackRequest&) { return reply; }, {.concurrent = true});
  if (!server.ok()) {
    result.firstError = "no loopback server";
    return result;
  }
  auto http = std::make_unique<Http>();
  std::vector<std::string> paths;
  size_t calledThisPump = 0;
  // Cheap on purpose: the pump is timed with its completions.
  const auto done = [&](const HttpReply& r) {
    ++result.completed;
    ++calledThisPump;
    if (!r.failed && (c.downloads || r.body.size() == c.bodyBytes))
      ++result.whole;
    else if (result.firstError.empty())
      result.firstError = r.failed ? r.error : "short body";
  };
  const auto started = Clock::now();
  for (int i = 0; i < c.transfers; ++i) {
    if (c.downloads) {
      paths.push_back(dir + "/picture" + std::to_string(i) + ".png");
      http->download(server.url("/p.png"), paths.back(), done, {.timeoutMs = 50000});
    } else {
      http->post(server.url(), {.body = "n=" + std::to_string(i), .timeoutMs = 50000}, done);
    }
  }
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (result.completed < c.transfers && Clock::now() < end) {
    calledThisPump = 0;
    const double cpuBefore = cpuMs();
    const auto before = Clock::now();
    http->pump();
    result.pumpMs.push_back(ms(Clock::now() - before));
    result.pumpCpuMs.push_back(cpuMs() - cpuBefore);
    result.mostPerPump = std::max(result.mostPerPump, calledThisPump);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.runMs = ms(Clock::now() - started);
  const auto before = Clock::now();
  http.reset();
  result.destroyMs = ms(Clock::now() - before);
  // A download counts as whole only with the whole file in place.
  if (c.downloads) {
    int wholeFiles = 0;
    for (const std::string& p : paths) {
      struct stat st {};
      if (stat(p.c_str(), &st) == 0 && size_t(st.st_size) == c.bodyBytes)
        ++wholeFiles;
      else if (result.firstError.empty())
        result.firstError = p + " is not whole";
    }
    result.whole = std::min(result.whole, wholeFiles);
  }
  return result;
}

}  // namespace kx::test
