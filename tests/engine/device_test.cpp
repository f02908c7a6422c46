// Device services: the documents folder and its file names, the language preference, which web
// addresses may be opened, and the seedable random numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/json_file.h"
#include "engine/locale.h"
#include "engine/temp_file.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the six X's inside the buffer it is given, so it needs a writable string
    // and, on success, pattern holds the real folder name. On failure path_ stays empty.
    std::string pattern = (fs::temp_directory_path() / "kx-device-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    // Passing an error_code selects the overload of remove_all that reports failures there instead
    // of throwing, which matters inside a destructor. An empty path_ means no folder was made, so
    // nothing is removed.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // Joins as plain text and returns a std::string, so results compare directly with the strings
  // Device returns.
  std::string operator/(const std::string& rest) const { return path_ + "/" + rest; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may stop being valid after setenv or unsetenv. An unset variable leaves old_ empty,
    // which the destructor tells apart from one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Folder, language and seed are all given here, so tests using this helper don't depend on the
// user's environment for them. Tests of the environment lookups construct Device directly and
// leave those fields out.
Device quietDevice(const std::string& docs) {
  return Device({.documentsDir = docs, .language = "en", .seed = 1, .launchUrls = false});
}

// [SECTION] Documents folder

TEST(DeviceDocuments, FilesWrittenThereAreFoundAgainByTheNextRun) {
  ScratchFolder scratch;
  // Both "user" and "data" are missing, so the device has to create more than one level.
  const std::string docs = scratch / "user/data";  // does not exist yet
  {
    Device device = quietDevice(docs);
    ASSERT_EQ(device.documentsDir(), docs + "/");
    ASSERT_TRUE(fs::is_directory(docs));
    const std::string file = device.documentPath("settings.dat");
    EXPECT_EQ(file, docs + "/settings.dat");
    EXPECT_FALSE(device.documentExists("settings.dat"));
    ASSERT_TRUE(writeJsonFile(file, {{"brickStyle", 3}, {"showBar", true}}));
    EXPECT_TRUE(device.documentExists("settings.dat"));
    EXPECT_FALSE(device.documentExists("../user"));
  }
  // The first device is gone by now, and this one gets the folder with a trailing slash. Both
  // spellings must lead to the same file for the read below to succeed.
  Device again = quietDevice(docs + "/");
  nlohmann::json back;
  ASSERT_TRUE(readJsonFile(again.documentPath("settings.dat"), back));
  EXPECT_EQ(back, (nlohmann::json{{"brickStyle", 3}, {"showBar", true}}));
}

TEST(DeviceDocuments, NamesThatCouldLeaveTheFolderAreRefused) {
  ScratchFolder scratch;
  Device device = quietDevice(scratch.path());
  // The explicit length 3 keeps the NUL inside "a\0b"; built from the literal alone, the string
  // would end at "a" and be an acceptable name. 256 characters is one more than the 255 bytes
  // common file systems allow for a name.
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../settings.dat", "a/b", "/etc/passwd", "..\\x", "a\\b",
                                "x\ny", std::string("a\0b", 3), std::string(256, 'n')})
    EXPECT_EQ(device.documentPath(name), "") << "name: " << name;
  for (const std::string name : {"settings.dat", "banner_1.png", "de_720x1280_1234.png", ".hidden"})
    EXPECT_EQ(device.documentPath(name), scratch / name) << "name: " << name;
}

TEST(DeviceDocuments, DownloadsCannotTakeTheNamesOfTheAppsOwnFiles) {
  ScratchFolder scratch;
  Device device = quietDevice(scratch.path());
  // The tail that marks a temporary name here is ".kx-tmp-", a number, a dash and sixteen hex
  // digits. The list of accepted names below has one ending in "-0123", which is too short to
  // count.
  const std::string temporary = "banner_1.png.kx-tmp-4242-0123456789abcdef";
  // Before the app claims its names only temporary names are refused.
  EXPECT_EQ(device.downloadPath("settings.dat"), scratch / "settings.dat");
  EXPECT_EQ(device.downloadPath(temporary), "");

  // Claims add up: after the second call "settings.dat" must still be refused along with
  // "window.dat". Names and prefixes both match whatever the case of the letters.
  device.claimDocuments({.names = {"settings.dat"}, .prefixes = {"settings.dat.corrupt-"}});
  device.claimDocuments({.names = {"window.dat"}, .prefixes = {"queue-"}});
  for (const std::string& name :
       std::vector<std::string>{"settings.dat", "SETTINGS.DAT", "Settings.dat",
                                "settings.dat.corrupt-1700000000000", "settings.dat.CORRUPT-1", "window.dat",
                                "queue-1", temporary, "settings.dat.kx-tmp-1-0123456789abcdef",
                                // and everything documentPath refuses
                                "", "..", "../settings.dat", "a/b", std::string(256, 'n')})
    EXPECT_EQ(device.downloadPath(name), "") << "name: " << name;
  // Near misses that stay available: a claimed name must match in full, so "settings.dat.png" and
  // "window.dat2" pass, and "queue" lacks the dash of the prefix "queue-".
  for (const std::string name : {"banner_1.png", "settings.dat.png", "my-settings.dat", "settings.da",
                                 "window.dat2", "queue", "banner.png.kx-tmp-1-0123"})
    EXPECT_EQ(device.downloadPath(name), scratch / name) << "name: " << name;
  // The app itself still reaches its own files.
  EXPECT_EQ(device.documentPath("settings.dat"), scratch / "settings.dat");
}

TEST(DeviceDocuments, ClaimingTheFolderRemovesWhatInterruptedRunsLeft) {
  ScratchFolder scratch;
  // Produces a process number that belonged to a real process which has ended. _exit leaves
  // without running the exit handlers or flushing the buffers copied from the test process, and
  // waitpid reaps the child so that it doesn't linger as a zombie still holding its number.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string stale = temporaryPrefixFor("settings.dat") + std::to_string(child) + "-0123456789abcdef";
  // Each unnamed stream is destroyed at the end of its statement, so the contents are written and
  // the file closed before the device is made.
  std::ofstream(scratch / stale) << "{\"half\": ";
  std::ofstream(scratch / "settings.dat") << "{}";
  Device device = quietDevice(scratch.path());
  EXPECT_TRUE(fs::exists(scratch / stale)) << "making the device alone changes nothing";
  device.claimDocuments({.names = {"settings.dat"}});
  EXPECT_FALSE(fs::exists(scratch / stale));
  EXPECT_TRUE(fs::exists(scratch / "settings.dat"));
}

TEST(DeviceDocuments, AFolderThatCannotBeMadeGivesNoPaths) {
  ScratchFolder scratch;
  std::ofstream(scratch / "plain-file") << "x";
  // A regular file stands where a parent folder is needed, so creation fails even for root, which
  // a folder without write permission wouldn't guarantee.
  Device device = quietDevice(scratch / "plain-file/docs");
  EXPECT_EQ(device.documentsDir(), "");
  // A name that is otherwise valid also gives "", rather than a bare "settings.dat" that would
  // land in the current directory.
  EXPECT_EQ(device.documentPath("settings.dat"), "");
}

TEST(DeviceDocuments, TheSystemFolderFollowsXdgAndIgnoresAnEmptyXdgValue) {
  ScratchFolder scratch;
  {
    ScopedEnv xdg("XDG_DATA_HOME", scratch / "xdg");
    EXPECT_EQ(Device({.launchUrls = false}).documentsDir(), scratch / "xdg/korvalux/");
  }
  {
    // Taken at face value an empty XDG_DATA_HOME would put the folder at "/korvalux/".
    ScopedEnv xdg("XDG_DATA_HOME", "");
    // HOME points into the scratch folder, so the fallback creates its directories there and not
    // in the real home.
    ScopedEnv home("HOME", scratch / "home");
    EXPECT_EQ(Device({.launchUrls = false}).documentsDir(), scratch / "home/.local/share/korvalux/");
  }
  EXPECT_TRUE(fs::is_directory(scratch / "home/.local/share/korvalux"));
}

// The cache folder Xlib is offered for the compose sequences: XDG's when absolute, else HOME's
// .cache, else none; nor is there one where it cannot be made.
TEST(DeviceCache, TheComposeCacheFolderFollowsXdgThenHome) {
  ScratchFolder scratch;
  std::ofstream(scratch / "plain-file") << "x";
  const struct {
    std::optional<std::string> xdg, home;
    std::string want;
  } cases[] = {
      {scratch / "xdg", scratch / "home", scratch / "xdg/korvalux/compose/"},
      {"relative/cache", scratch / "home", scratch / "home/.cache/korvalux/compose/"},
      {std::nullopt, scratch / "home", scratch / "home/.cache/korvalux/compose/"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, scratch / "plain-file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(no XDG_CACHE_HOME)") + ", " + c.home.value_or("(no HOME)"));
    // Both variables are in place before the call and are put back at the end of each round, so no
    // row sees the values of the one before.
    ScopedEnv xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(composeCacheFolder(), c.want);
    if (!c.want.empty()) EXPECT_TRUE(fs::is_directory(c.want));
  }
}

// [SECTION] Language

TEST(DeviceLanguage, EnvironmentIsReadInGettextOrder) {
  using Env = std::map<std::string, std::string>;
  // LANGUAGE is a colon-separated list that is searched for a usable entry, and when it has none,
  // as with ":", the search goes on to the other variables. Those hold a single value, cut at the
  // first "." or "@": "de_DE.UTF-8@euro" becomes "de_DE". A malformed value such as "de_" gives ""
  // and isn't trimmed to "de".
  const struct {
    Env env;
    std::string want;
  } cases[] = {
      {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LANGUAGE", "C:fr_CA"}, {"LANG", "en_US"}}, "fr_CA"},  // unusable entries are skipped
      {{{"LANGUAGE", ":"}, {"LANG", "en_GB"}}, "en_GB"},
      {{{"LANGUAGE", "pt-BR"}}, "pt_BR"},
      {{{"LC_ALL", "de_AT.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, "de_AT"},
      {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US"}}, "fr_FR"},
      {{{"LANG", "de_DE.UTF-8@euro"}}, "de_DE"},
      {{{"LANG", "de_DE@euro"}}, "de_DE"},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, ""},  // the first variable set decides, even as "C"
      {{{"LANG", "x"}}, ""},
      {{{"LANG", "../../etc"}}, ""},
      {{{"LANG", "de_"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // Reads the row's map instead of the process environment, with a missing variable reported as
    // an empty string.
    const auto lookup = [&](const std::string& name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    std::string described;
    for (const auto& [k, v] : c.env) described += k + "=" + v + " ";
    EXPECT_EQ(languageFromEnvironment(lookup), c.want) << described;
  }
}

TEST(DeviceLanguage, OverrideWinsAndFallsBackToTheSystemWhenUnusable) {
  ScratchFolder scratch;
  // The devices below name no documents folder, so this keeps the system one inside the scratch
  // folder.
  ScopedEnv xdg("XDG_DATA_HOME", scratch.path());
  // SDL can take its preferred locales from this variable, so a value left in the user's
  // environment could otherwise affect the result.
  ScopedEnv hint("SDL_PREFERRED_LOCALES", std::nullopt);
  ScopedEnv language("LANGUAGE", "de:en");
  ScopedEnv lang("LANG", "en_US.UTF-8");
  EXPECT_EQ(Device({.language = "fr_FR.UTF-8", .launchUrls = false}).language(), "fr_FR");
  // "!!" is no usable language, so the answer comes from LANGUAGE, whose first entry is "de".
  EXPECT_EQ(Device({.language = "!!", .launchUrls = false}).language(), "de");
  EXPECT_EQ(Device({.launchUrls = false}).language(), "de");
  // These cover the earlier settings of the same variables. Destruction runs in reverse, so the
  // inner pair first restores "de:en" and "en_US.UTF-8", then the outer pair restores what the
  // process started with.
  ScopedEnv none("LANGUAGE", std::nullopt);
  ScopedEnv c("LANG", "C");
  EXPECT_EQ(Device({.launchUrls = false}).language(), "en");
}

// [SECTION] Web addresses

TEST(DeviceUrl, OnlyHttpAndHttpsAddressesAreOpened) {
  ScratchFolder scratch;
  Device device = quietDevice(scratch.path());
  // The order matters: the last address here is the one that lastUrl must still return throughout
  // the refusals below.
  for (const std::string url : {"http://example.com", "https://example.com/de", "HTTPS://Example.com/a?b=1#c",
                                "http://example.com:8080/x"}) {
    EXPECT_TRUE(device.openUrl(url)) << url;
    // The address is recorded exactly as given, with "HTTPS" and "Example" keeping their capitals.
    EXPECT_EQ(device.lastUrl(), url);
  }
  for (const std::string& url : std::vector<std::string>{
           "", "file:///etc/passwd", "javascript:alert(1)", "mailto:someone@example.com", "ftp://example.com",
           "http:example.com", "http:/example.com", "http://", "https:///path", "http://@example.com",
           "http://exa mple.com", "https://example.com/a b", " http://example.com", "http://example.com/\n",
           "http://example.com/\tx", std::string("http://example.com/\0x", 21), "http://example.com/\x7f",
           "httpx://example.com"}) {
    EXPECT_FALSE(device.openUrl(url)) << url;
    EXPECT_EQ(device.lastUrl(), "http://example.com:8080/x") << "a refused address is not recorded: " << url;
  }
}

// [SECTION] Random numbers

TEST(DeviceRandom, OneSeedGivesOneSequenceWithinTheBounds) {
  ScratchFolder scratch;
  // Each device has its own generator: draws from one alternate with draws from the other below,
  // and the sequences must still agree.
  Device a = quietDevice(scratch.path()), b = quietDevice(scratch.path());
  a.seed(42);
  b.seed(42);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) {
    const int n = a.randomInt(1, 7);
    // The assertion macros evaluate each argument once, so this makes exactly one draw from b for
    // each one from a.
    ASSERT_EQ(n, b.randomInt(7, 1));  // the bounds may come in either order
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 7);
    first.push_back(n);
    const double f = a.randomFraction();
    ASSERT_EQ(f, b.randomFraction());
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  // Both ends of the range come up, and seeding again replays the sequence.
  EXPECT_NE(std::find(first.begin(), first.end(), 1), first.end());
  // With 200 draws over seven values, missing an end by chance has odds of about (6/7)^200, or 4
  // in 10^14, and the fixed seed makes the outcome the same on each run.
  EXPECT_NE(std::find(first.begin(), first.end(), 7), first.end());
  a.seed(42);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(a.randomInt(1, 7), first[i]);
    // The result is unused, but the first pass drew a fraction after each integer, so the replay
    // must do so too or the integers would fall out of step.
    a.randomFraction();
  }
  EXPECT_EQ(a.randomInt(5, 5), 5);
}

}  // namespace
}  // namespace kx
