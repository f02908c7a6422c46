// The leaderboard server's client (lib_network): sends the four requests to the server script,
// reads the replies and stores what they carry — the news item, the house-ad configuration and
// pictures, the rank of a score, the leaderboard — and keeps score submissions until the server
// has them. The connectivity probe `wifiEnabled` decides whether the app counts as online.
//
// Replies are told apart by their first field only. A reply that does not have the layout of its
// action (too few fields, a non-number where a number belongs) or names an unknown action is
// logged and ignored: nothing of it is applied.
#pragma once

#include <memory>
#include <string>

#include "net/submission_queue.h"
#include "protocol/request.h"

namespace kx {

class Engine;
struct HttpReply;

class Network {
 public:
  // `serverAddress`: the server's http(s) address without the script path.
  Network(Engine& engine, const std::string& serverAddress);
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // POSTs the request to the script; the reply reaches gotData at a later frame. A submission is
  // queued on disk first and forgotten once the server has acknowledged it.
  void sendData(const Request& request);
  // At start-up while online: every queued submission once more.
  void resendQueued();

  // The address of the server script (PHPSCRIPT_URL).
  const std::string& scriptUrl() const { return scriptUrl_; }
  const SubmissionQueue& queue() const { return queue_; }

  // The names of the client's own files in the documents folder.
  static DocumentNames documentNames();

 private:
  void post(const std::string& body, bool submission);
  void gotData(const HttpReply& reply, const std::string& body, bool submission);
  void readNews(const std::string& body);
  void fetchPicture(const std::string& file, const std::string& baseUrl, const char* logLine);

  Engine& engine_;
  std::string scriptUrl_;
  SubmissionQueue queue_;
  // Completions are bound to it, so none runs once the client is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The connectivity probe: a TCP connection to the server's host and port with a 2 s time-out.
// Sets isOnline; 1 when it connected, 0 otherwise.
int wifiEnabled(const std::string& serverAddress);

// A file name the documents folder may take from the server: not empty, no folder part, not "."
// or "..".
bool isBareFileName(const std::string& name);

}  // namespace kx
