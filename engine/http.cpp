#include "engine/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/log.h"

namespace kx {

namespace {

// Writes everything (write() may take less than it is given); 0 or an errno value.
int writeAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return 0;
}

bool hasPrefixNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Only http:// and https:// with something after the scheme.
bool isWebAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://"})
    if (hasPrefixNoCase(url, scheme) && url.size() > std::strlen(scheme)) return true;
  return false;
}

// A header line must not smuggle in another line.
bool isCleanHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == ':' || c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20) return false;
  for (char c : value)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

}  // namespace

// [SECTION] One request

struct Http::Request {
  enum class Kind { post, download };

  Kind kind = Kind::post;
  std::string url;
  HttpCompletion done;
  std::weak_ptr<const void> owner;
  bool owned = false;
  long timeoutMs = 0;
  size_t cap = 0;

  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;  // libcurl sends it in place, so it lives as long as the transfer
  char curlError[CURL_ERROR_SIZE] = {};

  size_t received = 0;
  bool overCap = false;
  int writeErrno = 0;
  int fd = -1;
  std::string tempPath;

  HttpReply reply;

  static std::unique_ptr<Request> make(Kind kind, const std::string& url, HttpCompletion done,
                                       const std::weak_ptr<const void>& owner, long timeoutMs) {
    auto r = std::make_unique<Request>();
    r->kind = kind;
    r->url = url;
    r->done = std::move(done);
    r->owner = owner;
    // An empty weak pointer and an expired one look alike; only a given owner can go away.
    const std::weak_ptr<const void> none;
    r->owned = owner.owner_before(none) || none.owner_before(owner);
    r->timeoutMs = timeoutMs;
    return r;
  }

  // Why the request cannot start, or nothing.
  std::string inputError() const {
    if (!isWebAddress(url)) return "not an http or https address: \"" + url + "\"";
    if (timeoutMs <= 0) return "time-out must be positive";
    return {};
  }

  const char* method() const { return kind == Kind::post ? "POST" : "GET"; }

  // Frees the transfer; a temporary file still present at this point is a failed download's.
  void closeTransfer() {
    if (easy) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    curl_slist_free_all(headers);
    headers = nullptr;
    if (fd >= 0) close(fd);
    fd = -1;
    if (!tempPath.empty()) unlink(tempPath.c_str());
    tempPath.clear();
  }
  ~Request() { closeTransfer(); }

  // The size cap is checked here: libcurl's own limit only applies when the length is announced.
  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<Request*>(user);
    const size_t len = size * count;
    if (len > r.cap - r.received) {
      r.overCap = true;
      return 0;
    }
    r.received += len;
    if (r.kind == Kind::post) {
      r.reply.body.append(data, len);
    } else if ((r.writeErrno = writeAll(r.fd, data, len)) != 0) {
      return 0;
    }
    return len;
  }
};

// [SECTION] The client

Http::Http() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  if (!multi_) diag("http: cannot start libcurl; every request will fail");
}

Http::~Http() {
  running_.clear();
  finished_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_global_cleanup();
}

void Http::post(const std::string& url, HttpPost params, HttpCompletion done) {
  auto r = Request::make(Request::Kind::post, url, std::move(done), params.owner, params.timeoutMs);
  r->cap = kMaxReplyBytes;
  r->body = std::move(params.body);
  if (const std::string error = r->inputError(); !error.empty()) return fail(std::move(r), error);
  for (const auto& [name, value] : params.headers) {
    if (!isCleanHeader(name, value)) return fail(std::move(r), "bad header \"" + name + "\"");
    r->headers = curl_slist_append(r->headers, (name + ": " + value).c_str());
  }
  // Without this libcurl waits up to a second for "100 Continue" before sending a body over 1 MiB.
  r->headers = curl_slist_append(r->headers, "Expect:");
  start(std::move(r));
}

void Http::download(const std::string& url, const std::string& path, HttpCompletion done,
                    HttpDownload params) {
  auto r = Request::make(Request::Kind::download, url, std::move(done), params.owner, params.timeoutMs);
  r->cap = kMaxDownloadBytes;
  r->reply.path = path;
  if (const std::string error = r->inputError(); !error.empty()) return fail(std::move(r), error);
  if (path.empty() || path.back() == '/') return fail(std::move(r), "bad destination \"" + path + "\"");

  // Beside the destination, so that the final rename stays within one file system.
  std::string temp = path + ".partXXXXXX";
  r->fd = mkostemp(temp.data(), O_CLOEXEC);
  if (r->fd < 0) {
    const std::string why = std::strerror(errno);
    return fail(std::move(r), "cannot create a file beside " + path + ": " + why);
  }
  r->tempPath = temp;
  start(std::move(r));
}

void Http::start(RequestPtr r) {
  if (!multi_) return fail(std::move(r), "libcurl is not available");
  r->multi = static_cast<CURLM*>(multi_);
  r->easy = curl_easy_init();
  if (!r->easy) return fail(std::move(r), "cannot make a libcurl transfer");

  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r->timeoutMs);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(r->timeoutMs, 10000L));
  // A stalled transfer (under 1 byte/s for 10 s) ends before the total time-out.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 10L);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->cap));
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Korvalux/1.0");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->curlError);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Request::onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
  if (r->kind == Request::Kind::post) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
  } else {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (curl_multi_add_handle(r->multi, e) != CURLM_OK) return fail(std::move(r), "cannot queue the transfer");
  running_.push_back(std::move(r));
}

void Http::fail(RequestPtr r, std::string error) {
  r->closeTransfer();
  r->reply.failed = true;
  r->reply.error = std::move(error);
  diag(std::string("http: ") + r->method() + " " + r->url + " failed: " + r->reply.error);
  finished_.push_back(std::move(r));
}

void Http::finish(Request& r, int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &r.reply.status);
  const bool isDownload = r.kind == Request::Kind::download;

  std::string error;
  if (r.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    error = (isDownload ? "file larger than " : "reply larger than ") + std::to_string(r.cap) + " bytes";
  } else if (r.writeErrno) {
    error = "cannot write " + r.tempPath + ": " + std::strerror(r.writeErrno);
  } else if (code != CURLE_OK) {
    const std::string what = r.curlError[0] ? r.curlError : curl_easy_strerror(code);
    error = code == CURLE_OPERATION_TIMEDOUT ? "timed out: " + what : what;
  } else if (isDownload && (r.reply.status < 200 || r.reply.status > 299)) {
    error = "HTTP status " + std::to_string(r.reply.status);
  } else if (isDownload) {
    // The picture must be whole on disk before it takes the destination's name.
    const int fd = r.fd;
    r.fd = -1;
    const bool synced = fsync(fd) == 0;
    const int syncErrno = errno;
    close(fd);
    if (!synced) {
      error = "cannot write " + r.tempPath + ": " + std::strerror(syncErrno);
    } else if (rename(r.tempPath.c_str(), r.reply.path.c_str()) != 0) {
      error = "cannot rename " + r.tempPath + " to " + r.reply.path + ": " + std::strerror(errno);
    } else {
      r.tempPath.clear();
    }
  }
  if (!error.empty()) {
    r.reply.failed = true;
    r.reply.error = error;
    r.reply.body.clear();
    diag(std::string("http: ") + r.method() + " " + r.url + " failed: " + error);
  }
  r.closeTransfer();
}

void Http::cancelAll() {
  ++cancelEpoch_;
  running_.clear();
  finished_.clear();
}

void Http::pump() {
  if (!running_.empty()) {
    auto* multi = static_cast<CURLM*>(multi_);
    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      // The message dies with its handle: copy what we need first.
      CURL* easy = m->easy_handle;
      const CURLcode code = m->data.result;
      auto it = std::find_if(running_.begin(), running_.end(),
                             [&](const RequestPtr& r) { return r->easy == easy; });
      if (it == running_.end()) continue;
      finish(**it, code);
      finished_.push_back(std::move(*it));
      running_.erase(it);
    }
  }

  // Completions may post, download or cancel; new failures wait for the next pump.
  std::vector<RequestPtr> batch;
  batch.swap(finished_);
  const uint64_t epoch = cancelEpoch_;
  for (auto& r : batch) {
    if (cancelEpoch_ != epoch) break;
    if (r->owned && r->owner.expired()) continue;
    if (r->done) r->done(r->reply);
  }
}

}  // namespace kx
