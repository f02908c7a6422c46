/*
 * Keeps unacknowledged request bodies in memory, oldest first, and mirrors them to a JSON file.
 * The constructor loads the file, and each change to the list writes it whole again. Entries are
 * found by their exact body text, so add() keeps that text unique.
 */
#include "net/submission_queue.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/globals.h"
#include "core/settings.h"
#include "engine/json_file.h"
#include "engine/temp_file.h"

namespace kx {

SubmissionQueue::SubmissionQueue(std::string path) : path_(std::move(path)) { load(); }

DocumentNames SubmissionQueue::documentNames() {
  return {.names = {kFileName},
          .prefixes = {std::string(kFileName) + keptAsideMark, temporaryPrefixFor(kFileName)}};
}

void SubmissionQueue::load() {
  entries_.clear();
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as present and is
  // treated as damaged.
  if (path_.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) return;
  nlohmann::json j;
  std::string why;
  bool sound = readJsonFile(path_, j, &why) && j.is_object() && j.contains("submissions") &&
               j["submissions"].is_array();
  if (sound) {
    for (const auto& e : j["submissions"]) {
      // One bad entry condemns the whole file: entries already read are dropped below and the file
      // is moved aside, so the next save does not overwrite it.
      if (!e.is_object() || !e.contains("body") || !e["body"].is_string() || !e.contains("attempts") ||
          !e["attempts"].is_number_integer()) {
        sound = false;
        break;
      }
      entries_.push_back({e["body"].get<std::string>(), e["attempts"].get<int>()});
    }
  }
  if (sound) return;
  entries_.clear();
  std::string keptAs;
  if (keepAside(path_, keptAs, why))
    print("SubmissionQueue: " + path_ + " is damaged; kept as " + keptAs + ", starting empty");
  else
    print("SubmissionQueue: " + path_ + " is damaged and cannot be moved aside (" + why + ")");
}

void SubmissionQueue::save() const {
  if (path_.empty()) return;
  nlohmann::json list = nlohmann::json::array();
  for (const Entry& e : entries_) list.push_back({{"body", e.body}, {"attempts", e.attempts}});
  std::string why;
  if (!writeJsonFile(path_, {{"submissions", list}}, &why)) print("SubmissionQueue: cannot save: " + why);
}

void SubmissionQueue::add(const std::string& body) {
  if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.body == body; })) return;
  entries_.push_back({body, 0});
  // New entries go to the back, so the 51st pushes out the first.
  while (entries_.size() > kMaxEntries) {
    print("SubmissionQueue: too many waiting; the oldest is given up");
    entries_.erase(entries_.begin());
  }
  save();
}

void SubmissionQueue::remove(const std::string& body) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return e.body == body; });
  // An unknown body costs no disk write.
  if (entries_.size() != before) save();
}

void SubmissionQueue::attempted(const std::string& body) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->body != body) continue;
    // The count goes up first: an entry at 3 becomes 4 and stays, one at 4 becomes 5 and goes.
    if (++it->attempts >= kMaxAttempts) {
      print("SubmissionQueue: given up after " + std::to_string(it->attempts) + " starts: " + body);
      entries_.erase(it);
    }
    save();
    // Erasing invalidates `it`, so the loop must end here; bodies are unique, so no other entry
    // can match.
    return;
  }
}

}  // namespace kx
