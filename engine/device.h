// Device services: the documents folder, the language preference, the platform name, opening web
// addresses, the status bar and the one generator of random numbers.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kx {

// Files the app keeps in the documents folder: whole names and name beginnings, both compared
// without regard to ASCII case (some file systems do not tell them apart).
struct DocumentNames {
  std::vector<std::string> names;     // "settings.dat"
  std::vector<std::string> prefixes;  // "settings.dat.corrupt-"
};

struct DeviceOptions {
  // Folder for the player's files; empty: the per-user data folder. Created when missing.
  std::string documentsDir;
  // Language preference such as "de_DE" or "en"; empty: the system's.
  std::string language;
  // Platform name; empty: the one this build runs on ("Win" on the desktop).
  std::string platform;
  // Seed of the random numbers; 0 picks one from the clock.
  uint64_t seed = 0;
  // False: openUrl only records the address (tests and the sim never start a browser).
  bool launchUrls = true;
};

class Device {
 public:
  explicit Device(DeviceOptions options = {});

  // The documents folder, ending with '/'; empty when none could be made.
  const std::string& documentsDir() const { return documentsDir_; }
  // Full path of a file in the documents folder, or empty (with a diagnostic) for a name that is
  // empty or could leave the folder: "/", "\", "..", control characters.
  std::string documentPath(const std::string& name) const;
  // True when a file of that name in the documents folder can be opened for reading.
  bool documentExists(const std::string& name) const;
  // Full path for a file whose name came from elsewhere (a downloaded picture named by a server):
  // as documentPath, and also empty (with a diagnostic) for the app's own files (see
  // claimDocuments) and for names of temporary files (engine/temp_file.h).
  std::string downloadPath(const std::string& name) const;
  // At start-up: declares the app's own files (added to what was declared before), so that no
  // download takes their names, and removes the temporary files that interrupted saves and
  // downloads of earlier runs left in the documents folder.
  void claimDocuments(const DocumentNames& ours);

  // The full preference ("de_DE", "en"); "en" when the system names none. The app keeps the
  // first two letters.
  const std::string& language() const { return language_; }
  // "Win" on the desktop build, "Android", "iOS"; the app prints diagnostics only on "Win".
  const std::string& platformName() const { return platform_; }

  // Opens an http or https address in the browser. Anything else is refused with a diagnostic.
  // True when the address was handed on (or, without launching, recorded).
  bool openUrl(const std::string& url);
  // The last address openUrl accepted; empty before the first.
  const std::string& lastUrl() const { return lastUrl_; }

  // Desktops have no status bar: the flag is kept so the settings read back what they set.
  bool statusBarVisible() const { return statusBarVisible_; }
  void setStatusBar(bool visible) { statusBarVisible_ = visible; }

  // A whole number from a to b, both included (the bounds may come in either order).
  int randomInt(int a, int b);
  // A number in [0, 1).
  double randomFraction();
  // Restarts the sequence; 0 picks a seed from the clock.
  void seed(uint64_t n);
  std::mt19937_64& random() { return random_; }

 private:
  std::string documentsDir_;
  DocumentNames reserved_;
  std::string language_;
  std::string platform_;
  bool launchUrls_;
  std::string lastUrl_;
  bool statusBarVisible_ = false;
  std::mt19937_64 random_;
};

// True for an absolute http or https address with a host and no spaces or control characters.
bool isOpenableUrl(const std::string& url);

// The game's folder in the user's cache for what Xlib works out of the keyboard's compose
// sequences ("korvalux/compose/" in XDG_CACHE_HOME when that is an absolute path, else in
// HOME's .cache), made if need be; empty where there is none or it cannot be made.
std::string composeCacheFolder();

}  // namespace kx
