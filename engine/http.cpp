#include "engine/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/loaded_library.h"
#include "engine/log.h"
#include "engine/temp_file.h"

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

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename durable. Some file systems cannot sync a folder; the file is in place all the same.
void syncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The longest the worker sleeps with nothing to do; libcurl's own timers and a wake-up cut it short.
constexpr int kIdleWaitMs = 1000;

// [SECTION] The library

// libcurl is loaded by the first worker, not linked: with its TLS, SSH, LDAP and Kerberos libraries
// it brings some thirty, whose loading would otherwise come before main on every start (~10 ms).
constexpr const char* kCurlLibrary = "libcurl.so.4";

// Every function of libcurl used here; the table below holds them as `curl.name`.
// clang-format off
#define KX_CURL_FUNCTIONS(X)                                                                                   \
  X(global_init) X(global_cleanup) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_strerror) X(easy_cleanup) \
  X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll)    \
  X(multi_wakeup) X(multi_cleanup) X(slist_append) X(slist_free_all)
// clang-format on

struct CurlLibrary {
#define KX_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
  KX_CURL_FUNCTIONS(KX_CURL_POINTER)
#undef KX_CURL_POINTER
};

// Loaded by a worker; only workers call into it, and the main thread only once a worker has
// published its multi handle.
CurlLibrary curl;
LoadedLibrary curlLibrary{kCurlLibrary};

bool loadCurlLibrary(std::string& why) {
  return curlLibrary.load(
      [](void* library, std::string& missing) {
#define KX_CURL_LOAD(name) \
  if (!takeLibraryFunction(library, "curl_" #name, curl.name, missing)) return;
        KX_CURL_FUNCTIONS(KX_CURL_LOAD)
#undef KX_CURL_LOAD
      },
      why);
}

}  // namespace

// [SECTION] One transfer

// What the worker needs to run one request. Made on the main thread, then owned by the worker;
// the completion stays behind on the main thread.
struct Http::Transfer {
  enum class Kind { post, download };

  uint64_t id = 0;
  Kind kind = Kind::post;
  std::string url;
  long timeoutMs = 0;
  size_t cap = 0;

  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  const std::atomic<uint64_t>* cancelBelow = nullptr;  // the worker's
  std::vector<std::string> headerLines;                // "Name: value", made into `headers` by the worker
  curl_slist* headers = nullptr;
  std::string body;  // libcurl sends it in place, so it lives as long as the transfer
  char curlError[CURL_ERROR_SIZE] = {};

  size_t received = 0;
  bool overCap = false;
  int writeErrno = 0;
  int fd = -1;
  std::string tempPath;
  HttpFileCheck check;  // a download's, before the rename

  HttpReply reply;

  Transfer(uint64_t id, Kind kind, std::string url, long timeoutMs, size_t cap)
      : id(id), kind(kind), url(std::move(url)), timeoutMs(timeoutMs), cap(cap) {}
  ~Transfer() { close(); }

  // Why the request cannot start, or nothing.
  std::string inputError() const {
    if (!isWebAddress(url)) return "not an http or https address: \"" + url + "\"";
    if (timeoutMs <= 0) return "time-out must be positive";
    return {};
  }

  const char* method() const { return kind == Kind::post ? "POST" : "GET"; }

  // Frees the transfer; a temporary file still present at this point is a failed or cancelled
  // download's.
  void close() {
    if (easy) {
      curl.multi_remove_handle(multi, easy);
      curl.easy_cleanup(easy);
      easy = nullptr;
    }
    if (headers) curl.slist_free_all(headers);
    headers = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!tempPath.empty()) unlink(tempPath.c_str());
    tempPath.clear();
  }

  // The size cap is checked here: libcurl's own limit only applies when the length is announced.
  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // A server that trickles bytes keeps one curl_multi_perform reading for as long as they come
    // (over 20 ms for 40 such streams, seconds under a sanitizer); a cancelled transfer ends here
    // at once, so that cancelling and shutting down stay prompt.
    if (t.id < t.cancelBelow->load(std::memory_order_relaxed)) return 0;
    const size_t len = size * count;
    if (len > t.cap - t.received) {
      t.overCap = true;
      return 0;
    }
    t.received += len;
    if (t.kind == Kind::post) {
      t.reply.body.append(data, len);
    } else if ((t.writeErrno = writeAll(t.fd, data, len)) != 0) {
      return 0;
    }
    return len;
  }

  // On the worker: the libcurl transfer, queued on `m`. Why it cannot be, or nothing.
  std::string start(CURLM* m, const std::atomic<uint64_t>& cancelled) {
    multi = m;
    cancelBelow = &cancelled;
    for (const std::string& line : headerLines) headers = curl.slist_append(headers, line.c_str());
    easy = curl.easy_init();
    if (!easy) return "cannot make a libcurl transfer";
    CURL* e = easy;
    curl.easy_setopt(e, CURLOPT_URL, url.c_str());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Ending a transfer does not wait for a name lookup still in progress, so shutdown stays prompt.
    curl.easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
    // A stalled transfer (under 1 byte/s for 10 s) ends before the total time-out.
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 10L);
    curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
    curl.easy_setopt(e, CURLOPT_USERAGENT, "Korvalux/1.0");
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, curlError);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, this);
    if (kind == Kind::post) {
      curl.easy_setopt(e, CURLOPT_POST, 1L);
      curl.easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
      curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    } else {
      curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      curl.easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
      curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (curl.multi_add_handle(multi, e) != CURLM_OK) {
      curl.easy_cleanup(e);
      easy = nullptr;
      return "cannot queue the transfer";
    }
    return {};
  }

  // On the worker, once libcurl is done with it: the outcome in `reply`, and a whole download in
  // its destination's place.
  void finish(CURLcode code) {
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    const bool isDownload = kind == Kind::download;
    std::string error;
    if (overCap || code == CURLE_FILESIZE_EXCEEDED) {
      error = (isDownload ? "file larger than " : "reply larger than ") + std::to_string(cap) + " bytes";
    } else if (writeErrno) {
      error = "cannot write " + tempPath + ": " + std::strerror(writeErrno);
    } else if (code != CURLE_OK) {
      const std::string what = curlError[0] ? curlError : curl.easy_strerror(code);
      error = code == CURLE_OPERATION_TIMEDOUT ? "timed out: " + what : what;
    } else if (isDownload && (reply.status < 200 || reply.status > 299)) {
      error = "HTTP status " + std::to_string(reply.status);
    } else if (isDownload) {
      error = putInPlace();
    }
    if (!error.empty()) fail(std::move(error));
    close();
  }

  // The picture must be whole on disk before it takes the destination's name. Why it cannot, or
  // nothing.
  std::string putInPlace() {
    const int f = std::exchange(fd, -1);
    const bool synced = fsync(f) == 0;
    const int syncErrno = errno;
    ::close(f);
    if (!synced) return "cannot write " + tempPath + ": " + std::strerror(syncErrno);
    if (check) {
      if (std::string refused = check(tempPath); !refused.empty()) return refused;
    }
    // A link planted while the file arrived is refused too. Should one appear after this look,
    // the rename replaces the link itself: nothing is ever written through it.
    struct stat st {};
    if (lstat(reply.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return reply.path + " is a symbolic link; it is not replaced";
    if (rename(tempPath.c_str(), reply.path.c_str()) != 0)
      return "cannot rename " + tempPath + " to " + reply.path + ": " + std::strerror(errno);
    tempPath.clear();
    syncFolder(folderOf(reply.path));
    return {};
  }

  void fail(std::string error) {
    reply.failed = true;
    reply.error = std::move(error);
    reply.body.clear();
  }
};

// A request's outcome on its way to the main thread.
struct Http::Ended {
  uint64_t id = 0;
  std::string request;  // "POST http://...", for the diagnostic line
  HttpReply reply;

  static Ended of(Transfer& t) { return {t.id, std::string(t.method()) + " " + t.url, std::move(t.reply)}; }
};

// [SECTION] The worker

// Owns libcurl, the multi handle and every transfer that reached it. The main thread only hands
// transfers over, raises `cancelBelow` and takes outcomes; it never waits for the mutex (try_lock),
// and the worker holds it only to move things in and out of the queues below.
struct Http::Worker {
  // Made by the worker once it has libcurl; null until then, and for good without libcurl.
  std::atomic<CURLM*> multi{nullptr};
  std::thread thread;
  // Requests numbered below this are cancelled: the worker drops them (and their files) when it
  // next looks, and never puts a cancelled download in place. All of them when the client goes.
  std::atomic<uint64_t> cancelBelow{0};

  std::mutex mutex;
  // Under the mutex:
  std::vector<std::unique_ptr<Transfer>> arriving;
  std::deque<Ended> ended;
  // Delivered or dropped outcomes, freed here: handing a large body's memory back to the system
  // costs more of a frame than it can spare (2 ms for eight replies of 1 MiB).
  std::vector<Ended> spent;
  bool stopping = false;
  // While set, libcurl is not loaded yet even when requests wait (Http::holdStart).
  bool held = false;
  // Until libcurl is there the worker waits on this for requests (or its stop, or the end of the hold).
  std::condition_variable arrived;

  // Ends a curl_multi_poll under way, or the next one; callable from any thread. Before the multi
  // handle exists there is nothing to end: the worker looks at its queues before it first waits.
  void wake() {
    if (CURLM* m = multi.load(std::memory_order_acquire)) curl.multi_wakeup(m);
    arrived.notify_one();
  }

  bool cancelled(const Transfer& t) const { return t.id < cancelBelow.load(); }

  // libcurl is loaded with the first request, not before: the game may never send one, and loading
  // it holds the dynamic loader, which the main thread needs while it starts up (SDL loads
  // libraries of its own then).
  void run() {
    std::vector<std::unique_ptr<Transfer>> unstarted;
    bool stopped = false;
    {
      std::unique_lock lock(mutex);
      arrived.wait(lock, [&] { return stopping || (!arriving.empty() && !held); });
      // Stopped first: what was handed over all the same ends here, files and all.
      if ((stopped = stopping)) unstarted.swap(arriving);
    }
    if (stopped) return;
    std::string why;
    CURLM* m = nullptr;
    if (loadCurlLibrary(why) && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
      m = curl.multi_init();
      if (!m) curl.global_cleanup();
    }
    if (!m) {
      diag("http: cannot start libcurl" + (why.empty() ? std::string() : " (" + why + ")") +
           "; every request will fail");
      return refuseAll();
    }
    multi.store(m, std::memory_order_release);
    // The client frees the multi handle once this thread has ended: a wake-up may still reach it.
    serve(m);
  }

  // Without libcurl every request fails as it arrives, until the client goes.
  void refuseAll() {
    std::unique_lock lock(mutex);
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> fresh;
      fresh.swap(arriving);
      const bool stop = stopping;
      for (auto& t : fresh) {
        if (stop || cancelled(*t)) continue;
        t->fail("libcurl is not available");
        ended.push_back(Ended::of(*t));
      }
      spent.clear();
      lock.unlock();
      // Their files go here, as a started transfer's would.
      fresh.clear();
      if (stop) return;
      lock.lock();
      arrived.wait(lock, [&] { return stopping || !arriving.empty(); });
    }
  }

  void serve(CURLM* handle) {
    std::vector<std::unique_ptr<Transfer>> running;
    std::vector<Ended> out;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> fresh;
      std::vector<Ended> freed;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        fresh.swap(arriving);
        freed.swap(spent);
      }
      freed.clear();
      std::erase_if(running, [&](const auto& t) { return cancelled(*t); });
      for (auto& t : fresh) {
        if (cancelled(*t)) continue;
        if (std::string error = t->start(handle, cancelBelow); !error.empty()) {
          t->fail(std::move(error));
          t->close();
          out.push_back(Ended::of(*t));
        } else {
          running.push_back(std::move(t));
        }
      }

      if (!running.empty()) {
        int stillRunning = 0;
        curl.multi_perform(handle, &stillRunning);
        int left = 0;
        while (CURLMsg* m = curl.multi_info_read(handle, &left)) {
          if (m->msg != CURLMSG_DONE) continue;
          // The message dies with its handle: copy what we need first.
          CURL* easy = m->easy_handle;
          const CURLcode code = m->data.result;
          auto it =
              std::find_if(running.begin(), running.end(), [&](const auto& t) { return t->easy == easy; });
          if (it == running.end()) continue;
          std::unique_ptr<Transfer> t = std::move(*it);
          running.erase(it);
          if (cancelled(*t)) continue;
          t->finish(code);
          out.push_back(Ended::of(*t));
        }
      }

      if (!out.empty()) {
        std::lock_guard lock(mutex);
        for (Ended& e : out) ended.push_back(std::move(e));
      }
      out.clear();
      curl.multi_poll(handle, nullptr, 0, kIdleWaitMs, nullptr);
    }
    // Transfers that never started end here too, so their files go on this thread.
    std::vector<std::unique_ptr<Transfer>> unstarted;
    {
      std::lock_guard lock(mutex);
      unstarted.swap(arriving);
    }
  }
};

// [SECTION] The client

Http::Http() {
  auto worker = std::make_unique<Worker>();
  try {
    worker->thread = std::thread([w = worker.get()] {
      w->run();
      endLibraryThread();
    });
#ifdef __linux__
    // Named, so that a tool (or a test) can tell it from the others.
    pthread_setname_np(worker->thread.native_handle(), "kx-http");
#endif
  } catch (const std::system_error& e) {
    diag(std::string("http: cannot start the network thread (") + e.what() + "); every request will fail");
    return;
  }
  worker_ = std::move(worker);
}

Http::~Http() {
  waiting_.clear();
  refused_.clear();
  spent_.clear();
  // Never handed over: nothing of theirs runs yet, only a download's empty file is there to remove.
  outgoing_.clear();
  if (worker_) {
    worker_->cancelBelow.store(UINT64_MAX);
    {
      std::lock_guard lock(worker_->mutex);
      worker_->stopping = true;
    }
    worker_->wake();
    worker_->thread.join();
    CURLM* multi = worker_->multi.load();
    worker_.reset();
    if (multi) {
      curl.multi_cleanup(multi);
      curl.global_cleanup();
    }
  }
}

uint64_t Http::enlist(HttpCompletion done, const std::weak_ptr<const void>& owner) {
  // An empty weak pointer and an expired one look alike; only a given owner can go away.
  const std::weak_ptr<const void> none;
  const bool owned = owner.owner_before(none) || none.owner_before(owner);
  const uint64_t id = nextId_++;
  waiting_.emplace(id, Waiting{std::move(done), owner, owned});
  return id;
}

void Http::post(const std::string& url, HttpPost params, HttpCompletion done) {
  const uint64_t id = enlist(std::move(done), params.owner);
  auto t = std::make_unique<Transfer>(id, Transfer::Kind::post, url, params.timeoutMs, kMaxReplyBytes);
  t->body = std::move(params.body);
  if (std::string error = t->inputError(); !error.empty()) return refuse(std::move(t), std::move(error));
  for (const auto& [name, value] : params.headers) {
    if (!isCleanHeader(name, value)) return refuse(std::move(t), "bad header \"" + name + "\"");
    t->headerLines.push_back(name + ": " + value);
  }
  // Without this libcurl waits up to a second for "100 Continue" before sending a body over 1 MiB.
  t->headerLines.push_back("Expect:");
  submit(std::move(t));
}

void Http::download(const std::string& url, const std::string& path, HttpCompletion done,
                    HttpDownload params) {
  const uint64_t id = enlist(std::move(done), params.owner);
  const size_t cap = params.maxBytes > 0 ? std::min(params.maxBytes, kMaxDownloadBytes) : kMaxDownloadBytes;
  auto t = std::make_unique<Transfer>(id, Transfer::Kind::download, url, params.timeoutMs, cap);
  t->reply.path = path;
  t->check = std::move(params.check);
  if (std::string error = t->inputError(); !error.empty()) return refuse(std::move(t), std::move(error));
  if (path.empty() || path.back() == '/') return refuse(std::move(t), "bad destination \"" + path + "\"");
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return refuse(std::move(t), path + " is a symbolic link; it is not replaced");

  // Beside the destination, so that the final rename stays within one file system. Made here, so
  // that a folder that cannot be written fails at the next pump.
  t->fd = createTemporaryBeside(path, t->tempPath, 0600);
  if (t->fd < 0) {
    const std::string why = std::strerror(errno);
    return refuse(std::move(t), "cannot create a file beside " + path + ": " + why);
  }
  submit(std::move(t));
}

void Http::holdStart(bool held) {
  if (!worker_) return;
  {
    // Taken once or twice a run, never in a frame that must not wait.
    std::lock_guard lock(worker_->mutex);
    worker_->held = held;
  }
  worker_->wake();
}

void Http::refuse(std::unique_ptr<Transfer> t, std::string error) {
  t->close();
  t->fail(std::move(error));
  refused_.push_back(Ended::of(*t));
}

void Http::submit(std::unique_ptr<Transfer> t) {
  if (!worker_) return refuse(std::move(t), "libcurl is not available");
  outgoing_.push_back(std::move(t));
  exchange(nullptr);
}

void Http::exchange(std::vector<Ended>* taken) {
  if (!worker_ || (outgoing_.empty() && spent_.empty() && !taken)) return;
  std::unique_lock lock(worker_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  const bool started = !outgoing_.empty();
  for (auto& t : outgoing_) worker_->arriving.push_back(std::move(t));
  outgoing_.clear();
  for (Ended& e : spent_) worker_->spent.push_back(std::move(e));
  spent_.clear();
  auto& ended = worker_->ended;
  while (taken && taken->size() < kMaxDeliveriesPerPump && !ended.empty()) {
    // Outcomes of cancelled requests are passed over without counting.
    (waiting_.count(ended.front().id) ? *taken : worker_->spent).push_back(std::move(ended.front()));
    ended.pop_front();
  }
  lock.unlock();
  if (started) worker_->wake();
}

void Http::cancelAll() {
  // Moved out before they are destroyed: a completion's captures may cancel again as they go.
  const auto dropped = std::move(waiting_);
  waiting_.clear();
  const auto refused = std::move(refused_);
  refused_.clear();
  if (!worker_) return;
  // Transfers not yet handed over go to the worker all the same, which drops them and their files.
  worker_->cancelBelow.store(nextId_);
  worker_->wake();
}

void Http::pump() {
  // Taken before any completion runs: what they post, download or refuse waits for the next pump.
  std::vector<Ended> batch = std::move(refused_);
  refused_.clear();
  std::vector<Ended> ended;
  exchange(&ended);
  for (Ended& e : ended) batch.push_back(std::move(e));
  for (Ended& e : batch) {
    // Gone when cancelled, also by a completion earlier in this batch.
    const auto it = waiting_.find(e.id);
    if (it == waiting_.end()) continue;
    const Waiting w = std::move(it->second);
    waiting_.erase(it);
    if (e.reply.failed) diag("http: " + e.request + " failed: " + e.reply.error);
    if (w.owned && w.owner.expired()) continue;
    if (w.done) w.done(e.reply);
  }
  if (worker_)
    for (Ended& e : batch) spent_.push_back(std::move(e));
}

}  // namespace kx
