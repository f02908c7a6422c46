// kx_gfxgen: makes every picture of the game from code and fixed seeds.
//   kx_gfxgen --font <YanoneKaffeesatz-Bold.otf> --out <resource folder> [--threads N]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "art.h"
#include "engine/log.h"

// Turns the options into one list of drawing jobs and lets a pool of threads work through it. The
// exit code is 2 for missing options, 1 for a font or picture that failed and 0 otherwise.
int main(int argc, char** argv) {
  std::string font, out;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // Options are read in pairs, so a last key without a value is ignored and an unknown key is
  // skipped together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--font")
      font = argv[i + 1];
    else if (key == "--out")
      out = argv[i + 1];
    else if (key == "--threads")
      threads = unsigned(std::max(1, std::atoi(argv[i + 1])));
  }
  if (font.empty() || out.empty()) {
    kx::diag("usage: kx_gfxgen --font <font file> --out <folder> [--threads N]");
    return 2;
  }
  if (!gfx::loadFont(font)) return 1;

  std::vector<gfx::Job> jobs;
  gfx::addSheet1Jobs(jobs);
  gfx::addThemeJobs(jobs);
  gfx::addBackgroundJobs(jobs);
  gfx::addSheet2Jobs(jobs);
  gfx::addPictureJobs(jobs);
  gfx::addIconJobs(jobs);

  std::error_code ec;
  for (const gfx::Job& job : jobs) {
    std::filesystem::create_directories(
        std::filesystem::path(out) / std::filesystem::path(job.file).parent_path(), ec);
  }
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  auto worker = [&] {
    // The atomic step hands each index to one thread only; a worker ends on its first index past
    // the list. Jobs run side by side and must not change shared state.
    for (size_t i; (i = next++) < jobs.size();) {
      if (!jobs[i].make((std::filesystem::path(out) / jobs[i].file).string())) ++failures;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<size_t>(threads, jobs.size()); ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  if (failures > 0) {
    kx::diag("kx_gfxgen: " + std::to_string(failures.load()) + " of " + std::to_string(jobs.size()) +
             " pictures failed");
    return 1;
  }
  return 0;
}
