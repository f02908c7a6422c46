// Score submissions the server has not acknowledged yet, kept in "submissions.dat" in the documents
// folder (written whole and atomically, as settings.dat) so that none is lost when the server is
// down: they are sent again at the next start while online. Each entry is the request's form body
// and how many starts have sent it.
#pragma once

#include <string>
#include <vector>

#include "engine/device.h"

namespace kx {

class SubmissionQueue {
 public:
  static constexpr const char* kFileName = "submissions.dat";
  // The oldest entries give way beyond this many; one that a few starts could not deliver goes.
  static constexpr size_t kMaxEntries = 50;
  static constexpr int kMaxAttempts = 5;

  struct Entry {
    std::string body;
    int attempts = 0;
    bool operator==(const Entry&) const = default;
  };

  // `path` empty: nothing is kept on disk (no documents folder). A damaged file is kept aside and
  // the queue starts empty.
  explicit SubmissionQueue(std::string path);

  const std::vector<Entry>& entries() const { return entries_; }
  // Adds a body not yet queued (a repeat changes nothing) and saves.
  void add(const std::string& body);
  // The server has it: forgets it and saves.
  void remove(const std::string& body);
  // One more start has sent it; after kMaxAttempts it is given up (and logged). Saves.
  void attempted(const std::string& body);

  static DocumentNames documentNames();

 private:
  void load();
  void save() const;
  std::string path_;
  std::vector<Entry> entries_;
};

}  // namespace kx
