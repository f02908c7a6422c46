// How long one HTTP pump holds the frame under hostile loads (see tests/engine/http_flood.h):
// the worst and the median pump of each case over several runs, and how long the client takes to
// go away. A plain program rather than a Google Benchmark: the figure that matters is the worst
// single pump, not a mean.
//
//   kx_http_pump_bench [runs] [folder for the downloads]
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "tests/engine/http_flood.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string dir = (argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) / "kx-http-bench-XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  kx::setDiagnosticsEnabled(false);
  std::printf("%-38s %6s %9s %9s %9s %9s %9s\n", "case", "pumps", "median", "p99", "worst", "run", "destroy");
  std::printf("%-38s %6s %9s %9s %9s %9s %9s\n", "", "", "ms", "ms", "ms", "ms", "ms");
  int failures = 0;
  for (const auto& c : kx::test::kFloodCases) {
    kx::test::FloodResult all;
    double slowestRunMs = 0, slowestDestroy = 0;
    for (int run = 0; run < runs; ++run) {
      const kx::test::FloodResult r = kx::test::runFlood(c, dir);
      if (r.whole != c.transfers) {
        ++failures;
        std::fprintf(stderr, "%s: %d of %d whole (%s)\n", c.name, r.whole, c.transfers, r.firstError.c_str());
      }
      slowestRunMs = std::max(slowestRunMs, r.runMs);
      slowestDestroy = std::max(slowestDestroy, r.destroyMs);
      all.pumpMs.insert(all.pumpMs.end(), r.pumpMs.begin(), r.pumpMs.end());
      for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    }
    // The run and destroy columns give the slowest of the runs.
    std::printf("%-38s %6zu %9.4f %9.4f %9.4f %9.0f %9.2f\n", c.name, all.pumpMs.size(), all.quantile(0.5),
                all.quantile(0.99), all.worst(), slowestRunMs, slowestDestroy);
  }
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
