// Asynchronous HTTP on libcurl's multi interface, driven by the frame loop. Nothing here blocks:
// `post` and `download` only queue a transfer, and `pump` (step 3 of every frame) moves all transfers
// forward once and then calls the completions of those that ended, on the calling (main) thread.
//
// Delivery rules:
// - Every request that is not cancelled completes exactly once, at a later pump (never from inside
//   `post`/`download`), failed or not. Bad input (an address that is not http:// or https://, a
//   header with a line break, a destination whose folder cannot be written) fails at the next pump
//   with a clear message.
// - `cancelAll` is what an owner does when it goes away: cancelled requests never complete, not even
//   the ones already finished and waiting for delivery in the pump that is running.
// - A completion may capture `this` of a module that lives for the run. Anything shorter-lived passes
//   itself as `owner`: once the owner is gone the completion is dropped instead of called.
// - Destroying the client drops every pending completion without calling it.
// - A completion may post, download or cancelAll; it must not destroy the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

struct HttpDownload {
  long timeoutMs = 60000;
  std::weak_ptr<const void> owner;
};

class Http {
 public:
  static constexpr size_t kMaxReplyBytes = size_t{1} << 20;     // a post's reply
  static constexpr size_t kMaxDownloadBytes = size_t{8} << 20;  // a downloaded picture

  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // POSTs `params.body` to `url` with the given headers.
  void post(const std::string& url, HttpPost params, HttpCompletion done);
  // GETs `url` into the file `path` (a full path). The data goes to a temporary file beside it that
  // replaces `path` only when the whole file arrived with a 2xx status; on failure the temporary file
  // is removed and an existing `path` stays as it was. Redirects are followed (http and https only).
  void download(const std::string& url, const std::string& path, HttpCompletion done,
                HttpDownload params = {});
  // Stops every request; none of them completes.
  void cancelAll();
  // Once per frame: one perform, then the finished transfers are read and their completions called.
  void pump();
  // Requests not yet delivered (running, or finished and waiting for the next pump).
  size_t pending() const { return running_.size() + finished_.size(); }

 private:
  struct Request;
  using RequestPtr = std::unique_ptr<Request>;
  void start(RequestPtr r);
  void fail(RequestPtr r, std::string error);
  void finish(Request& r, int curlCode);

  void* multi_ = nullptr;  // CURLM*
  std::vector<RequestPtr> running_;
  std::vector<RequestPtr> finished_;
  uint64_t cancelEpoch_ = 0;
};

}  // namespace kx
