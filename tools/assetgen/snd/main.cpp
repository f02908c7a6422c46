// kx_sndgen: writes every sound effect and music track of the game into <folder>.
//
//   kx_sndgen <folder> [--expect file...] [--only file]...
//
// --expect lists the files the build expects (without .ogg); a mismatch with the catalogue
// fails, so the build's list and the generator never drift apart. --only makes just the named
// files (repeatable).
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "tools/assetgen/snd/catalogue.h"

int main(int argc, char** argv) {
  using kx::snd::Recipe;
  std::string folder;
  std::vector<std::string> expected;
  std::set<std::string> only;
  bool expecting = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--expect") {
      expecting = true;
    } else if (arg == "--only" && i + 1 < argc) {
      only.insert(argv[++i]);
      expecting = false;
    } else if (expecting) {
      expected.push_back(arg);
    } else if (folder.empty()) {
      folder = arg;
    } else {
      kx::diag("kx_sndgen: unexpected argument '" + arg + "'");
      return 2;
    }
  }
  if (folder.empty()) {
    kx::diag("kx_sndgen: usage: kx_sndgen <folder> [--expect file...] [--only file]...");
    return 2;
  }

  const auto& all = kx::snd::catalogue();
  if (!expected.empty()) {
    std::set<std::string> have, want(expected.begin(), expected.end());
    for (const Recipe& r : all) have.insert(r.file);
    for (const auto& f : want)
      if (!have.count(f)) {
        kx::diag("kx_sndgen: the build expects '" + f + "' but there is no recipe for it");
        return 1;
      }
    for (const auto& f : have)
      if (!want.count(f)) {
        kx::diag("kx_sndgen: recipe '" + f + "' is missing from the build's list of outputs");
        return 1;
      }
  }

  std::vector<const Recipe*> jobs;
  for (const Recipe& r : all)
    if (only.empty() || only.count(r.file)) jobs.push_back(&r);
  if (jobs.size() < only.size() || jobs.empty()) {
    kx::diag("kx_sndgen: --only names a file that has no recipe");
    return 1;
  }
  // Longest first (the music), so the threads finish together.
  std::stable_sort(jobs.begin(), jobs.end(), [](const Recipe* a, const Recipe* b) { return (a->song >= 0) > (b->song >= 0); });

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    kx::diag("kx_sndgen: cannot create " + folder + ": " + ec.message());
    return 1;
  }

  // Each file is independent and seeded by its own name, so the threads cannot change a byte.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  unsigned count = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
  count = std::min<unsigned>(count, unsigned(jobs.size()));
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < count; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < jobs.size();)
        if (!kx::snd::makeFile(*jobs[i], folder)) failed = true;
    });
  for (auto& t : workers) t.join();
  return failed ? 1 : 0;
}
