/*
 * Posts requests to the server script and turns the replies into globals, settings, hook calls and
 * downloaded pictures. sendData() queues a submission before post() sends it, and gotData()
 * removes it when an add reply decodes. gotData() tests for a failed exchange, then the HTTP
 * status, then the action, so an error leaves the queue as it was. A news reply goes on to
 * readNews(), which saves the ad settings and starts downloads whose completions save them again.
 */
#include "net/network.h"

#include <utility>

#include "core/globals.h"
#include "core/network.h"
#include "core/settings.h"
#include "engine/engine.h"
#include "engine/probe.h"
#include "net/picture_check.h"
#include "protocol/actions.h"
#include "protocol/layouts.h"
#include "protocol/reply.h"

namespace kx {

namespace {

constexpr int kProbeTimeoutMs = 2000;
constexpr long kRequestTimeoutMs = 10000;

// The name is appended without a separator, so documentsDir() must end with one. An empty result
// makes the queue live in memory only.
std::string queuePath(Engine& engine) {
  const std::string& dir = engine.device().documentsDir();
  return dir.empty() ? std::string() : dir + SubmissionQueue::kFileName;
}

// Changes ASCII letters only; the bytes of a multi-byte UTF-8 letter lie outside a-z and stay
// whole, so "josé" becomes "JOSé".
std::string toCapitals(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

bool isBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

int wifiEnabled(const std::string& serverAddress) {
  std::string host;
  int port = 0;
  // An address that cannot be split counts as offline without a connection being tried.
  isOnline = splitHostPort(serverAddress, host, port) && probeConnect(host, port, kProbeTimeoutMs);
  print("wifiEnabled(): " + std::string(isOnline ? "1" : "nil"));
  return isOnline ? 1 : 0;
}

Network::Network(Engine& engine, const std::string& serverAddress)
    : engine_(engine), scriptUrl_(serverAddress + std::string(kScriptPath)), queue_(queuePath(engine)) {}

Network::~Network() = default;

DocumentNames Network::documentNames() { return SubmissionQueue::documentNames(); }

// [SECTION] Requests

void Network::sendData(const Request& request) {
  // The body text is also the entry's key in the queue, so the same string must be queued, posted
  // and later removed.
  const std::string body = requestBody(request);
  const bool submission = std::holds_alternative<Submission>(request);
  // Kept before it leaves: a crash or a dead server loses nothing.
  if (submission) queue_.add(body);
  post(body, submission);
}

void Network::resendQueued() {
  // Copied: the answers change the queue.
  const std::vector<SubmissionQueue::Entry> waiting = queue_.entries();
  for (const auto& e : waiting) {
    // Counted before sending. An entry at 4 attempts reaches 5 and leaves the queue here, yet is
    // still posted once more from the copy.
    queue_.attempted(e.body);
    post(e.body, true);
  }
}

void Network::post(const std::string& body, bool submission) {
  print("sendData(): " + body);
  HttpPost params;
  params.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  params.body = body;
  params.timeoutMs = kRequestTimeoutMs;
  params.owner = alive_;
  // The body travels with the callback because gotData() needs it to find the queue entry. `this`
  // stays valid through the owner set above.
  engine_.http().post(scriptUrl_, std::move(params),
                      [this, body, submission](const HttpReply& reply) { gotData(reply, body, submission); });
}

// [SECTION] Replies

void Network::gotData(const HttpReply& reply, const std::string& body, bool submission) {
  // No retry here: a queued submission waits for the next resendQueued().
  if (reply.failed) {
    print("gotData(): Network Error.");
    return;
  }
  if (reply.status < 200 || reply.status > 299) {
    // The server's refusals are one line of plain text.
    print("gotData(): HTTP " + std::to_string(reply.status) + ": " + reply.body.substr(0, 200));
    return;
  }
  const std::vector<std::string> fields = decodeReply(reply.body);
  std::string decoded;
  for (size_t i = 0; i < fields.size(); ++i) decoded += (i ? "\xC2\xA7" : "") + fields[i];
  print("gotData(): " + decoded);
  const std::string action = replyAction(reply.body);

  if (action == action::getnews) {
    readNews(reply.body);
  } else if (action == action::getrank) {
    const auto r = decodeRankReply(reply.body);
    if (!r) {
      print("gotData(): malformed getrank reply ignored");
      return;
    }
    // Ranks start at 1 for the hook: 0 or a negative number becomes 1, 7 stays 7.
    if (auto hook = onRankReply) hook(r->rank <= 0 ? 1 : r->rank);
  } else if (action == action::getbestplayers) {
    const auto r = decodeBestPlayersReply(reply.body);
    if (!r) {
      print("gotData(): malformed getbestplayers reply ignored");
      return;
    }
    std::vector<LeaderboardEntry> entries = r->entries;
    for (LeaderboardEntry& e : entries) e.name = toCapitals(e.name);
    if (auto hook = onBestPlayersReply) hook(entries);
  } else if (action == action::add) {
    // Acknowledged: it will not be sent again.
    if (submission && decodeAddReply(reply.body)) queue_.remove(body);
  } else {
    print("gotData(): unknown reply ignored");
  }
}

void Network::readNews(const std::string& body) {
  const auto news = decodeNewsReply(body);
  if (!news) {
    print("gotData(): malformed getnews reply ignored");
    return;
  }
  // Only a higher number replaces the news: with lastNewsID 5, item 5 changes nothing and item 6
  // is taken. The ad settings below are applied from every well-formed reply.
  if (Options.lastNewsID < double(news->newsId)) {
    gotNews = news->newsId;
    newsText = news->newsText;
    newsButtonURL = news->newsLinkURL;
    newsButtonText = news->newsLinkCaption;
  }
  Options.adClickURL = news->adClickURL;
  Options.forceCustomAds = news->forceCustomAds ? "YES" : "NO";
  saveSettings();
  fetchPicture(news->interstitialFile, news->pictureBaseURL, "INTERSTITIAL IMG NOT FOUND -DOWNLOADING...");
  fetchPicture(news->bannerFile, news->pictureBaseURL, "BANNER IMG NOT FOUND -DOWNLOADING...");
}

// [SECTION] House-ad pictures

void Network::fetchPicture(const std::string& file, const std::string& baseUrl, const char* logLine) {
  if (!isBareFileName(file)) return;
  Device& device = engine_.device();
  // The name alone decides: a changed picture under an old name is not fetched again, so it needs
  // a new name.
  if (device.documentExists(file)) return;
  // Refuses the app's own files and names of temporary files, whatever the server says.
  const std::string path = device.downloadPath(file);
  if (path.empty()) return;
  print(logLine);
  HttpDownload params;
  params.owner = alive_;
  params.maxBytes = kMaxPictureBytes;
  // Judges the temporary file. It captures nothing, so it does not depend on this object.
  params.check = [](const std::string& temp) { return checkPicture(temp); };
  engine_.http().download(
      baseUrl + file, path,
      [file](const HttpReply& reply) {
        // A failed or refused picture is not kept; the next start tries again.
        if (reply.failed) {
          print("Picture " + file + " not kept: " + reply.error);
          return;
        }
        // The slot follows from the file name, not from which news field asked: "banner2.png"
        // becomes the banner, a name without that lower-case start the full-screen picture.
        if (file.rfind("banner", 0) == 0) {
          Options.bannerImg = file;
          print("BANNER DOWNLOADED: " + file);
        } else {
          Options.interstitialImg = file;
          print("INTERSTITIAL DOWNLOADED: " + file);
        }
        saveSettings();
      },
      std::move(params));
}

}  // namespace kx
