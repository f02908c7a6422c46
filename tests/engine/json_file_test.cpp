// JSON files: what reads back, what is refused, and that a failed save leaves the old file alone.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json_file.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs writeJsonFile and readJsonFile against real files in a temporary folder that the fixture
// makes before each test and deletes after it. The helpers put and contents handle raw bytes
// without the code under test, so a test can plant a broken file or see exactly what a save left.
// Failed saves are judged from three sides: the returned false, the reason text, and files(),
// where a stray temporary file would show up as an extra name.
class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's inside this string, so it needs a writable buffer, and dir is
    // set only once the folder exists.
    std::string pattern = (fs::temp_directory_path() / "kx-json-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before put returns. Embedded NUL bytes survive because the string carries its own length.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, the same as an empty one.
  std::string contents(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sorted because directory_iterator promises no order. Folders are listed too, but not entered.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir;
};

// Mixes integers, a fraction, booleans, null, nesting, non-ASCII text and a URL, so one round trip
// covers each kind of value.
const json settings = {{"lastNewsID", 0},
                       {"brickStyle", 2},
                       {"minFX", false},
                       {"fxVolume", 1},
                       {"musicVolume", 0.7},
                       {"forceCustomAds", "NO"},
                       {"adClickURL", "https://example.com/a?b=1&c=%20"},
                       {"name", "Jürgen ✓"},
                       {"list", {1, "two", nullptr, {{"deep", true}}}}};

TEST_F(JsonFileTest, WhatIsWrittenReadsBackEqual) {
  ASSERT_TRUE(writeJsonFile(at("settings.dat"), settings));
  json back;
  ASSERT_TRUE(readJsonFile(at("settings.dat"), back));
  EXPECT_EQ(back, settings);
  // Exact comparison is intended: 0.7 has no exact binary form, so the written decimal must parse
  // to the very same double.
  EXPECT_EQ(back["musicVolume"].get<double>(), 0.7);
}

TEST_F(JsonFileTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  // A name cut in the middle of a two-byte character.
  const json value = {{"name", "J\xC3"}, {"ok", "\xFFx"}};
  // nlohmann's dump throws on invalid UTF-8 by default, so success here depends on the writer
  // choosing replacement.
  ASSERT_TRUE(writeJsonFile(at("s.json"), value));
  json back;
  ASSERT_TRUE(readJsonFile(at("s.json"), back));
  // The lone lead byte C3 becomes U+FFFD, which is EF BF BD in UTF-8; the J before it stays.
  EXPECT_EQ(back["name"], "J\xEF\xBF\xBD");
  EXPECT_EQ(back["ok"], "\xEF\xBF\xBDx");
}

TEST_F(JsonFileTest, BadFilesAreRefusedAndLeaveTheTargetUntouched) {
  put("empty", "");
  put("truncated", "{\"brickStyle\": 2, \"minFX\": fal");
  put("garbage", "not json at all");
  put("two-values", "{} {}");
  // The parser stops at a NUL byte as at the end of the text.
  put("nul-after", std::string("{\"brickStyle\": 2}\n\0{\"brickStyle\": 3}", 36));
  put("nul-at-end", std::string("{}\0", 3));
  put("bad-utf8", "{\"name\": \"J\xC3\"}");
  // An array holding 17 MiB of spaces is valid JSON, so only its size can get it refused.
  put("huge", "[" + std::string(17 << 20, ' ') + "]");
  fs::create_directory(at("folder"));
  for (const std::string name : {"missing", "empty", "truncated", "garbage", "two-values", "nul-after",
                                 "nul-at-end", "bad-utf8", "huge", "folder"}) {
    // Starts with a known value, so a reader that cleared or half filled its target before failing
    // would be caught below.
    json out = {{"kept", true}};
    std::string why;
    EXPECT_FALSE(readJsonFile(at(name), out, &why)) << name;
    EXPECT_NE(why.find(at(name)), std::string::npos) << "the reason names the file: " << why;
    EXPECT_EQ(out, (json{{"kept", true}})) << name;
  }
  // Without a place for the reason it goes to the diagnostics, and still nothing throws.
  json out;
  EXPECT_FALSE(readJsonFile(at("garbage"), out));
}

TEST_F(JsonFileTest, ReplacingKeepsOneFileWithTheNewContentAndItsPermissions) {
  ASSERT_TRUE(writeJsonFile(at("settings.dat"), {{"difficulty", 1}}));
  // Mode 0600 is stricter than what a new file gets under a usual umask, so finding it after the
  // second save shows that it was carried over.
  ASSERT_EQ(chmod(at("settings.dat").c_str(), 0600), 0);
  ASSERT_TRUE(writeJsonFile(at("settings.dat"), {{"difficulty", 4}}));
  EXPECT_EQ(files(), std::vector<std::string>{"settings.dat"});
  EXPECT_EQ(json::parse(contents("settings.dat")), (json{{"difficulty", 4}}));
  // The mask keeps just the nine read, write and execute bits, which must come to 0600.
  EXPECT_EQ(fs::status(at("settings.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The save replaces a link at the name; the file it points at is never written.
TEST_F(JsonFileTest, ASymbolicLinkAtTheTargetIsReplacedNotWrittenThrough) {
  // The link's destination gets its own folder, since inside dir it would appear in files().
  // TearDown knows only dir, so the test removes this one itself.
  std::string pattern = (fs::temp_directory_path() / "kx-json-outside-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string outside = pattern + "/players-file";
  std::ofstream(outside) << "the player's own file";
  fs::create_symlink(outside, at("settings.dat"));

  ASSERT_TRUE(writeJsonFile(at("settings.dat"), {{"difficulty", 4}}));
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's own file");
  // is_symlink looks at the name itself and does not follow it.
  EXPECT_FALSE(fs::is_symlink(at("settings.dat")));
  EXPECT_EQ(json::parse(contents("settings.dat")), (json{{"difficulty", 4}}));
  EXPECT_EQ(files(), std::vector<std::string>{"settings.dat"});
  fs::remove_all(pattern);
}

TEST_F(JsonFileTest, SavesThatCannotCompleteFailWithoutLeftovers) {
  fs::create_directory(at("taken"));
  std::string why;
  EXPECT_FALSE(writeJsonFile(at("taken"), settings, &why));  // a folder sits at the target
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(writeJsonFile(at("no-such-folder/settings.dat"), settings, &why));
  EXPECT_NE(why.find("no-such-folder"), std::string::npos) << why;
  // A path ending in a slash has no file name to save under.
  EXPECT_FALSE(writeJsonFile(dir + "/", settings, &why));
  // A discarded value is what nlohmann's parser returns for bad input when exceptions are off; it
  // is not a JSON document.
  EXPECT_FALSE(writeJsonFile(at("x.json"), json(json::value_t::discarded), &why));
  EXPECT_EQ(files(), std::vector<std::string>{"taken"});
  // Nothing may have been moved into the folder that blocked the save either.
  EXPECT_TRUE(fs::is_empty(at("taken")));
}

// A file size limit makes the second write() of a save fail after a short first one: the disk
// filling up in the middle of a save.
TEST_F(JsonFileTest, ADiskThatFillsUpMidSaveKeepsTheOldFile) {
  const std::string old = "{\"difficulty\": 2}\n";
  put("settings.dat", old);
  json big = settings;
  big["padding"] = std::string(200000, 'x');

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ kills the process; ignored, it lets write() fail with an error the save can
  // report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit drops. The hard limit stays as it was, so the process may raise the soft
  // one again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string why;
  // The result is stored and checked later, so the process-wide limit and signal handler are
  // restored before an assertion can report or return.
  const bool saved_ok = writeJsonFile(at("settings.dat"), big, &why);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  // This wording ties the failure to writing the data rather than to an earlier step.
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  EXPECT_EQ(contents("settings.dat"), old);
  EXPECT_EQ(files(), std::vector<std::string>{"settings.dat"});
  // With the limit gone the same save goes through.
  ASSERT_TRUE(writeJsonFile(at("settings.dat"), big));
  json back;
  ASSERT_TRUE(readJsonFile(at("settings.dat"), back));
  EXPECT_EQ(back, big);
}

}  // namespace
}  // namespace kx
