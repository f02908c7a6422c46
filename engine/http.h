// Asynchronous HTTP on libcurl's multi interface, run by a worker thread that each client owns (the
// first worker loads libcurl itself, which the game does not link, off the main thread).
// Nothing here blocks the frame: `post` and `download` only hand a transfer over, the worker moves
// the transfers forward and does a download's file work (sync, rename, removal), and `pump` (step 3
// of every frame) calls the completions of transfers that ended, on the calling (main) thread, at
// most kMaxDeliveriesPerPump of them (the rest wait for the next pump), and those of requests
// refused since the last pump.
//
// Delivery rules:
// - Every request that is not cancelled completes exactly once, at a later pump (never from inside
//   `post`/`download`), failed or not. Bad input (an address that is not http:// or https://, a
//   header with a line break, a destination whose folder cannot be written or that is a symbolic
//   link) fails at the next pump with a clear message.
// - `cancelAll` is what an owner does when it goes away: cancelled requests never complete, not even
//   the ones already finished and waiting for delivery in the pump that is running.
// - A completion may capture `this` of a module that lives for the run. Anything shorter-lived passes
//   itself as `owner`: once the owner is gone the completion is dropped instead of called.
// - Destroying the client drops every pending completion without calling it; its worker has ended
//   (and removed the temporary files of unfinished downloads) when the destructor returns.
// - A completion may post, download or cancelAll; it must not destroy the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx {

struct HttpReply {
  // No complete reply: network error, time-out, size cap, bad input; for a download also a status
  // other than 2xx. A post that got any status is not failed: look at `status`.
  bool failed = false;
  long status = 0;    // the HTTP status, 0 when none came
  std::string body;   // a post's reply as received (empty for a download)
  std::string path;   // a download's destination
  std::string error;  // why it failed, one line
};
using HttpCompletion = std::function<void(const HttpReply&)>;

struct HttpPost {
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  long timeoutMs = 10000;           // the whole transfer, connecting included
  std::weak_ptr<const void> owner;  // when set, the completion is dropped once it is gone
};

// Checks a downloaded file before it takes its name: "" to accept it, otherwise why it is refused.
// Runs on the client's worker thread, so it may read only the file and what it captured.
using HttpFileCheck = std::function<std::string(const std::string& path)>;

struct HttpDownload {
  long timeoutMs = 60000;
  std::weak_ptr<const void> owner;
  size_t maxBytes = 0;  // 0: kMaxDownloadBytes; never more than that
  HttpFileCheck check;  // a refused file is removed, the destination left as it was
};

class Http {
 public:
  static constexpr size_t kMaxReplyBytes = size_t{1} << 20;     // a post's reply
  static constexpr size_t kMaxDownloadBytes = size_t{8} << 20;  // a downloaded picture
  static constexpr size_t kMaxDeliveriesPerPump = 8;

  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // POSTs `params.body` to `url` with the given headers.
  void post(const std::string& url, HttpPost params, HttpCompletion done);
  // GETs `url` into the file `path` (a full path). The data goes to a temporary file beside it
  // (engine/temp_file.h) that replaces `path` only when the whole file arrived with a 2xx status; on
  // failure the temporary file is removed and an existing `path` stays as it was. A symbolic link
  // at `path` is refused, never written through. Redirects are followed (http and https only).
  void download(const std::string& url, const std::string& path, HttpCompletion done,
                HttpDownload params = {});
  // Stops every request; none of them completes. Their transfers end on the worker, which also
  // removes the temporary files of cancelled downloads.
  void cancelAll();
  // Once per frame: calls the completions of requests refused since the last pump and of at most
  // kMaxDeliveriesPerPump transfers that ended. Never waits for the network or the disk.
  void pump();
  // Requests not yet delivered (running, or finished and waiting for a pump).
  size_t pending() const { return waiting_.size(); }
  // While held, the worker does not load libcurl even when requests wait for it: loading holds the
  // dynamic loader, which threads started meanwhile need (the engine holds it until its first frame
  // is shown). Requests made meanwhile start when the hold ends.
  void holdStart(bool held);

 private:
  struct Transfer;
  struct Worker;
  struct Ended;
  struct Waiting {
    HttpCompletion done;
    std::weak_ptr<const void> owner;
    bool owned = false;
  };
  uint64_t enlist(HttpCompletion done, const std::weak_ptr<const void>& owner);
  void refuse(std::unique_ptr<Transfer> t, std::string error);
  void submit(std::unique_ptr<Transfer> t);
  // Hands new transfers and spent outcomes to the worker and, with `taken`, takes up to
  // kMaxDeliveriesPerPump outcomes still awaited. Never waits: while the worker holds the lock,
  // all of it is left for the next call.
  void exchange(std::vector<Ended>* taken);

  std::unique_ptr<Worker> worker_;  // null when the thread could not start
  // Main thread only: the completions of requests not yet delivered, by request number.
  std::map<uint64_t, Waiting> waiting_;
  // Main thread only: requests refused before reaching the worker, delivered at the next pump.
  std::vector<Ended> refused_;
  // Main thread only: what waits to be handed to the worker (transfers; delivered outcomes, whose
  // memory the worker frees).
  std::vector<std::unique_ptr<Transfer>> outgoing_;
  std::vector<Ended> spent_;
  uint64_t nextId_ = 1;
};

}  // namespace kx
