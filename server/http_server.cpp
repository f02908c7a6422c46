/*
 * Serves the script route, the pictures and a health check over libmicrohttpd. Each request gets
 * an Exchange that travels through the library's callbacks: onRequest creates it and refuses what
 * the headers already rule out, then gathers the body and answers, and onCompleted logs and
 * deletes it. Connections are registered with the deadlines as they open and close. The in-flight
 * count ties the callbacks to stop(), which waits for it to reach zero within the grace period
 * before it ends the library's threads.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <thread>

#include "protocol/actions.h"
#include "protocol/whole_number.h"

namespace kx::server {

// One request, from its headers to its completion.
struct HttpServer::Exchange {
  ConnectionDeadlines::Clock::time_point start = ConnectionDeadlines::Clock::now();
  std::string address;
  // A view of string literals only, so it needs no storage of its own.
  std::string_view route = "other";
  // Stays "-" unless finish() passes the form to the service, which names the action.
  std::string action = "-";
  int status = 0;  // 0 until answered: a request cut off is logged so
  std::string body;
};

namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr const char* kTextType = "text/plain; charset=utf-8";
// The library's memory for one connection: room for 8 KiB of headers and the read buffer, so that
// headers above our limit reach us to be refused with a reason, and far larger ones are refused by
// the library itself.
constexpr std::size_t kConnectionMemory = 24 * 1024;

// Only `text` is lowered, so `prefix` must already be lower case.
// "Application/X-WWW-Form-Urlencoded; charset=utf-8" matches kFormType, because what follows the
// prefix is ignored.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Gives the IPv4 address as text, or "?" when the library has none or it is of another family.
std::string clientAddress(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  char text[INET6_ADDRSTRLEN] = "?";
  if (info && info->client_addr && info->client_addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
  }
  return text;
}

// Returns the record that onConnection stored for this socket, or null when none was made; callers
// must check.
ConnectionDeadlines::Connection* deadlineOf(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<ConnectionDeadlines::Connection*>(info->socket_context) : nullptr;
}

// Adds up the URL, the method and each header line. The 4 covers the colon, the space and the line
// end: "Host: a.b" counts 4 + 3 + 4 = 11.
std::size_t headerBytes(MHD_Connection* connection, const char* url, const char* method) {
  std::size_t bytes = std::strlen(url) + std::strlen(method);
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        *static_cast<std::size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
        return MHD_YES;
      },
      &bytes);
  return bytes;
}

// The endings are compared case-sensitively, so "A.PNG" is sent as application/octet-stream.
const char* pictureType(std::string_view name) {
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
  return "application/octet-stream";
}

}  // namespace

struct Callbacks {
  // Takes over the caller's reference to `r`: a queued response is kept alive by the library, so
  // `r` must not be used after this call. The status set here also tells onRequest that the
  // request is answered.
  static MHD_Result queue(HttpServer& s, MHD_Connection* c, HttpServer::Exchange& ex, int status, MHD_Response* r,
                          const char* type, int retryAfter = 0) {
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    // HTTP requires a 405 answer to name the methods the path does allow.
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) {
      MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, ex.route == "script" ? "POST" : "GET");
    }
    if (retryAfter > 0) MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(retryAfter).c_str());
    // During a stop, clients are told not to reuse the connection for another request.
    if (s.stopping_) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(status), r);
    MHD_destroy_response(r);
    ex.status = status;
    return queued;
  }

  static MHD_Result text(HttpServer& s, MHD_Connection* c, HttpServer::Exchange& ex, int status, std::string body,
                         int retryAfter = 0) {
    if (status >= 400) body += '\n';
    // The library must copy the text, since `body` is gone when this function returns while the
    // sending happens later.
    MHD_Response* r = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    return r ? queue(s, c, ex, status, r, kTextType, retryAfter) : MHD_NO;
  }

  // What can be told from the headers alone: the route, and the refusals that need no body.
  static MHD_Result begin(HttpServer& s, MHD_Connection* c, HttpServer::Exchange& ex, std::string_view url,
                          std::string_view method) {
    const bool get = method == "GET";
    // The route is set before any refusal, so that the log line of a refused request names it too.
    if (url == kScriptPath) {
      ex.route = "script";
    } else if (url == "/healthz") {
      ex.route = "healthz";
    } else if (url.starts_with(kPicturePath)) {
      ex.route = "picture";
    }
    if (headerBytes(c, url.data(), method.data()) > s.limits_.maxHeaderBytes) {
      return text(s, c, ex, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "headers: more than 8 KiB");
    }
    if (ex.route == "other") return text(s, c, ex, MHD_HTTP_NOT_FOUND, "no such path");
    if (ex.route != "script") {
      // MHD_YES with nothing queued lets the request go on; the library calls onRequest again and
      // finish() answers.
      return get ? MHD_YES : text(s, c, ex, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET here");
    }
    if (method != "POST") return text(s, c, ex, MHD_HTTP_METHOD_NOT_ALLOWED, "only POST here");
    const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    if (!type || !startsWithNoCase(type, kFormType)) {
      return text(s, c, ex, MHD_HTTP_UNSUPPORTED_MEDIA_TYPE, "body: must be application/x-www-form-urlencoded");
    }
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    // A declared length that is not accepted is refused before the body is read. A body without a
    // length passes here and is measured in onRequest as it arrives.
    if (length && !parseWholeNumber(length, static_cast<std::int64_t>(s.limits_.maxBodyBytes))) {
      return text(s, c, ex, MHD_HTTP_CONTENT_TOO_LARGE, "body: more than 4 KiB");
    }
    return MHD_YES;
  }

  static MHD_Result picture(HttpServer& s, MHD_Connection* c, HttpServer::Exchange& ex, std::string_view url) {
    const std::string name(url.substr(kPicturePath.size()));
    if (s.pictureFolder_.empty() || !isBareFileName(name)) return text(s, c, ex, MHD_HTTP_NOT_FOUND, "no such picture");
    // Only a bare name is joined to the folder, and O_NOFOLLOW makes the open fail when that name
    // is a symbolic link.
    const int fd = ::open((s.pictureFolder_ + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // The file is checked through the open descriptor, so the type and size belong to the very
    // file that is sent. A directory opens too, but is refused as not regular.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) close(fd);
      return text(s, c, ex, MHD_HTTP_NOT_FOUND, "no such picture");
    }
    MHD_Response* r = MHD_create_response_from_fd(static_cast<std::uint64_t>(st.st_size), fd);  // owns fd now
    if (!r) {
      // Without a response the descriptor is still ours to close.
      close(fd);
      return MHD_NO;
    }
    return queue(s, c, ex, MHD_HTTP_OK, r, pictureType(name));
  }

  // Reached once the request is complete. begin() has refused unknown paths, so what is neither
  // healthz nor picture is a script form.
  static MHD_Result finish(HttpServer& s, MHD_Connection* c, HttpServer::Exchange& ex, std::string_view url) {
    if (ex.route == "healthz") {
      return s.service_.healthy() ? text(s, c, ex, MHD_HTTP_OK, "ok\n")
                                  : text(s, c, ex, MHD_HTTP_SERVICE_UNAVAILABLE, "the store does not answer");
    }
    if (ex.route == "picture") return picture(s, c, ex, url);
    Answer answer = s.service_.answerForm(ex.body, ex.address);
    ex.action = answer.action;
    return text(s, c, ex, answer.status, std::move(answer.body), answer.retryAfterSeconds);
  }

  // The library calls this several times per request: first with the headers and an empty context,
  // then once for each piece of body, and last with an upload size of 0, when the answer is made.
  static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                              const char* upload, size_t* uploadSize, void** context) {
    auto& s = *static_cast<HttpServer*>(cls);
    auto* ex = static_cast<HttpServer::Exchange*>(*context);
    if (!ex) {
      // Owned through the context pointer from here on; onCompleted deletes it.
      ex = new HttpServer::Exchange;
      *context = ex;
      ++s.inFlight_;
      ex->address = clientAddress(c);
      return begin(s, c, *ex, url, method);
    }
    if (ex->status != 0) {
      // Answered from the headers: the rest of the body is not read.
      *uploadSize = 0;
      return MHD_YES;
    }
    if (*uploadSize > 0) {
      // A body without a length that grows past the limit is cut off.
      if (ex->body.size() + *uploadSize > s.limits_.maxBodyBytes) return MHD_NO;
      // The piece is copied because the library reuses its buffer. With a limit of 4096 bytes and
      // 4000 held, a piece of 200 would make 4200 and ends the connection above.
      ex->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    // The request is all in, so the time spent on the answer does not count against the sender.
    if (auto* d = deadlineOf(c)) s.deadlines_.requestReceived(d);
    return finish(s, c, *ex, url);
  }

  // Runs for answered and cut-off requests alike. Without an Exchange nothing was counted, so
  // there is nothing to undo.
  static void onCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
    auto& s = *static_cast<HttpServer*>(cls);
    auto* ex = static_cast<HttpServer::Exchange*>(*context);
    if (!ex) return;
    const double ms = std::chrono::duration<double, std::milli>(ConnectionDeadlines::Clock::now() - ex->start).count();
    s.log_.request(ex->address, ex->route, ex->action, ex->status, ms);
    delete ex;
    *context = nullptr;
    if (auto* d = deadlineOf(c)) s.deadlines_.answered(d);
    // Counted down last, so that stop() sees zero only after the request's log line has been
    // handed over.
    --s.inFlight_;
  }

  // The record made at the opening is kept as the socket's context, where deadlineOf finds it,
  // until the closing notice removes it.
  static void onConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    auto& s = *static_cast<HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
      *socketContext = info ? s.deadlines_.opened(info->connect_fd) : nullptr;
    } else if (*socketContext) {
      s.deadlines_.closed(static_cast<ConnectionDeadlines::Connection*>(*socketContext));
      *socketContext = nullptr;
    }
  }

  // A message longer than 511 characters is cut to fit, and its trailing line ends are dropped.
  static void onLibraryMessage(void* cls, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string_view message(text);
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    static_cast<HttpServer*>(cls)->log_.event("http", message);
  }
};

// The deadline thread starts here, before start(), and flushes `log` through a reference, so the
// log must outlive the server.
HttpServer::HttpServer(Service& service, Log& log, std::string pictureFolder, HttpLimits limits)
    : service_(service),
      log_(log),
      pictureFolder_(std::move(pictureFolder)),
      limits_(limits),
      deadlines_(limits.requestTimeout, [&log] { log.flush(); }) {}

HttpServer::~HttpServer() { stop(std::chrono::milliseconds(0)); }

// Takes ownership of `listenSocket`: it is closed here on failure and by stop() otherwise.
bool HttpServer::start(int listenSocket, std::string& error) {
  // The library counts in whole seconds and takes 0 as no time-out, so the limit is rounded up and
  // kept at 1 or more: 1500 ms becomes 2, 0 ms becomes 1.
  const auto idleSeconds = static_cast<unsigned>(
      std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(limits_.requestTimeout).count()));
  daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG, 0, nullptr, nullptr,
      &Callbacks::onRequest, this, MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::onLibraryMessage, this,
      MHD_OPTION_LISTEN_SOCKET, listenSocket, MHD_OPTION_THREAD_POOL_SIZE,
      limits_.threads, MHD_OPTION_CONNECTION_LIMIT, limits_.maxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      limits_.maxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::onCompleted,
      this, MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::onConnection, this, MHD_OPTION_END);
  if (!daemon_) {
    error = "the HTTP library did not start";
    close(listenSocket);
    return false;
  }
  return true;
}

// A second call returns at once, as `daemon_` is null by then; the destructor relies on this after
// an explicit stop.
void HttpServer::stop(std::chrono::milliseconds grace) {
  if (!daemon_) return;
  stopping_ = true;
  // Ends the accepting of new connections while the open ones go on, and hands the listening
  // socket back to be closed.
  const MHD_socket listening = MHD_quiesce_daemon(daemon_);
  if (listening != MHD_INVALID_SOCKET) close(listening);
  const auto until = ConnectionDeadlines::Clock::now() + grace;
  while (inFlight_ > 0 && ConnectionDeadlines::Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Ends the connections still open after the grace; their requests complete through onCompleted,
  // so the log is flushed only afterwards.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  log_.flush();
}

int listenOn(const std::string& hostAndPort, std::string& error) {
  const size_t colon = hostAndPort.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  const auto port = colon == std::string::npos ? std::nullopt : parseWholeNumber(hostAndPort.substr(colon + 1), 65535);
  if (!port || inet_pton(AF_INET, hostAndPort.substr(0, colon).c_str(), &address.sin_addr) != 1) {
    error = "listen address \"" + hostAndPort + "\": not IPv4-address:port";
    return -1;
  }
  address.sin_port = htons(static_cast<std::uint16_t>(*port));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int yes = 1;
  // SO_REUSEADDR lets a restarted server bind while old connections on the port are still in
  // TIME_WAIT.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1024) != 0) {
    // The message is built before close(), which may change errno.
    error = "cannot listen on " + hostAndPort + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Asks the socket itself, which gives the real port even when it was bound to port 0 and the
// system chose one.
std::string boundAddress(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace kx::server
