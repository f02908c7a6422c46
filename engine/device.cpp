#include "engine/device.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/locale.h"
#include "engine/log.h"
#include "engine/temp_file.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <unistd.h>
#define KX_DESKTOP_LINUX 1
#endif

namespace kx {

namespace {

namespace fs = std::filesystem;

constexpr const char* appFolder = "korvalux";

std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string envValue(const std::string& name) {
  const char* v = SDL_getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

// Control characters and overlong values would garble a diagnostic line.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (text.size() > 200) out += "...";
  return out;
}

std::string makeFolder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    diag("Device: cannot make the documents folder " + dir + ": " + (ec ? ec.message() : "not a folder"));
    return {};
  }
  return withSlash(dir);
}

std::string systemDocumentsDir() {
#ifdef KX_DESKTOP_LINUX
  // SDL takes a set but empty (or relative) XDG_DATA_HOME as the base and ends up at "/korvalux/";
  // the XDG rules say to ignore such a value.
  if (const char* xdg = SDL_getenv("XDG_DATA_HOME"); xdg && xdg[0] != '/') {
    const std::string home = envValue("HOME");
    if (home.empty()) {
      diag("Device: no documents folder (neither XDG_DATA_HOME nor HOME is usable)");
      return {};
    }
    return makeFolder(withSlash(home) + ".local/share/" + appFolder);
  }
#endif
  char* pref = SDL_GetPrefPath("", appFolder);
  if (!pref) {
    diag(std::string("Device: no documents folder: ") + SDL_GetError());
    return {};
  }
  std::string dir = pref;
  SDL_free(pref);
  return withSlash(dir);
}

std::string systemLanguage() {
#ifdef KX_DESKTOP_LINUX
  // SDL's own answer ignores LC_ALL and LC_MESSAGES and ranks LANG before LANGUAGE. Its hint
  // still serves as an explicit override.
  if (const char* hint = SDL_GetHint(SDL_HINT_PREFERRED_LOCALES); hint && *hint) {
    const std::string first = std::string(hint).substr(0, std::string(hint).find(','));
    if (std::string lang = cleanLocaleName(first); !lang.empty()) return lang;
  }
  return languageFromEnvironment(envValue);
#else
  std::string lang;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language) {
      lang = locales[0].language;
      if (locales[0].country) lang += std::string("_") + locales[0].country;
    }
    SDL_free(locales);
  }
  return cleanLocaleName(lang);
#endif
}

std::string systemPlatform() {
  const std::string os = SDL_GetPlatform();
  if (os == "Android" || os == "iOS") return os;
  // Every desktop system is "the desktop build" to the app.
  return "Win";
}

#ifdef KX_DESKTOP_LINUX
// SDL reports success even when it has nothing to start the browser with.
bool haveUrlOpener() {
  std::string path = envValue("PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end > start ? path.substr(start, end - start) : std::string(".");
    if (access((withSlash(dir) + "xdg-open").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}
#endif

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
  return true;
}

uint64_t clockSeed() {
  return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
}

}  // namespace

std::string composeCacheFolder() {
  std::string base = envValue("XDG_CACHE_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = envValue("HOME");
    if (home.empty() || home[0] != '/') return {};
    base = withSlash(home) + ".cache";
  }
  const std::string dir = withSlash(base) + appFolder + "/compose";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return !ec && fs::is_directory(dir, ec) ? withSlash(dir) : std::string();
}

bool isOpenableUrl(const std::string& url) {
  if (url.size() > 8192) return false;
  std::string scheme;
  for (size_t i = 0; i < url.size() && i < 8 && url[i] != ':'; ++i)
    scheme += char(url[i] >= 'A' && url[i] <= 'Z' ? url[i] - 'A' + 'a' : url[i]);
  if (scheme != "http" && scheme != "https") return false;
  const size_t hostAt = scheme.size() + 3;
  if (url.compare(scheme.size(), 3, "://") != 0 || hostAt >= url.size()) return false;
  if (const char h = url[hostAt]; h == '/' || h == '?' || h == '#' || h == ':' || h == '@') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

Device::Device(DeviceOptions options) : launchUrls_(options.launchUrls) {
  documentsDir_ = options.documentsDir.empty() ? systemDocumentsDir() : makeFolder(options.documentsDir);

  if (!options.language.empty()) {
    language_ = cleanLocaleName(options.language);
    if (language_.empty())
      diag("Device: \"" + printable(options.language) + "\" is not a language; using the system's");
  }
  if (language_.empty()) language_ = systemLanguage();
  if (language_.empty()) language_ = "en";

  platform_ = options.platform.empty() ? systemPlatform() : options.platform;
  seed(options.seed);
}

std::string Device::documentPath(const std::string& name) const {
  bool safe = !name.empty() && name.size() <= 255 && name != "." && name.find("..") == std::string::npos;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) safe = false;
  if (!safe) {
    diag("Device: refused the document name \"" + printable(name) + "\"");
    return {};
  }
  if (documentsDir_.empty()) {
    diag("Device: no documents folder for \"" + name + "\"");
    return {};
  }
  return documentsDir_ + name;
}

bool Device::documentExists(const std::string& name) const {
  const std::string path = documentPath(name);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string Device::downloadPath(const std::string& name) const {
  std::string path = documentPath(name);
  if (path.empty()) return path;
  bool ours = isTemporaryFileName(name);
  for (const std::string& n : reserved_.names)
    ours = ours || (n.size() == name.size() && startsWithNoCase(name, n));
  for (const std::string& p : reserved_.prefixes) ours = ours || startsWithNoCase(name, p);
  if (ours) {
    diag("Device: refused the download name \"" + printable(name) + "\": the app's own file has that name");
    return {};
  }
  return path;
}

void Device::claimDocuments(const DocumentNames& ours) {
  reserved_.names.insert(reserved_.names.end(), ours.names.begin(), ours.names.end());
  reserved_.prefixes.insert(reserved_.prefixes.end(), ours.prefixes.begin(), ours.prefixes.end());
  if (!documentsDir_.empty()) removeStaleTemporaryFiles(documentsDir_);
}

bool Device::openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) {
    diag("openUrl(): refused \"" + printable(url) + "\" (only http and https addresses are opened)");
    return false;
  }
  if (launchUrls_) {
#ifdef KX_DESKTOP_LINUX
    if (!haveUrlOpener()) {
      diag("openUrl(): xdg-open is not installed, cannot open " + url);
      return false;
    }
#endif
    if (SDL_OpenURL(url.c_str()) != 0) {
      diag("openUrl(): cannot open " + url + ": " + SDL_GetError());
      return false;
    }
  }
  lastUrl_ = url;
  return true;
}

int Device::randomInt(int a, int b) {
  if (a > b) std::swap(a, b);
  return std::uniform_int_distribution<int>(a, b)(random_);
}

double Device::randomFraction() {
  // The top 53 bits make every double of the form k / 2^53, so 1 itself never comes out.
  return double(random_() >> 11) * 0x1.0p-53;
}

void Device::seed(uint64_t n) {
  random_.seed(n ? n : clockSeed());
}

}  // namespace kx
