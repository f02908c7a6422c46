// The settings file: first run, presets, what a damaged or hostile file leaves of the player's
// record, failed saves, and the optional fields across restarts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/settings.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/temp_file.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary so that contents can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before a test loads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The record as the file would hold it, for comparisons that print readably.
json asJson(const OptionsRecord& o) {
  json j = {{"lastNewsID", o.lastNewsID},
            {"brickStyle", o.brickStyle},
            {"minFX", o.minFX},
            {"rotateCW", o.rotateCW},
            {"showControls", o.showControls},
            {"controlsLeft", o.controlsLeft},
            {"fxVolume", o.fxVolume},
            {"musicVolume", o.musicVolume},
            {"difficulty", o.difficulty},
            {"hideInstructions", o.hideInstructions},
            {"showBar", o.showBar},
            {"forceCustomAds", o.forceCustomAds}};
  // The three optional fields appear only when they are set, which keeps an absent field distinct
  // from an empty string.
  if (o.adClickURL) j["adClickURL"] = *o.adClickURL;
  if (o.bannerImg) j["bannerImg"] = *o.bannerImg;
  if (o.interstitialImg) j["interstitialImg"] = *o.interstitialImg;
  return j;
}

// JSON numbers compare by value, so the whole number 1 here equals a volume held as 1.0.
const json twelveDefaults = {
    {"lastNewsID", 0},      {"brickStyle", 2},           {"minFX", false},   {"rotateCW", true},
    {"showControls", true}, {"controlsLeft", false},     {"fxVolume", 1},    {"musicVolume", 0.7},
    {"difficulty", 1},      {"hideInstructions", false}, {"showBar", false}, {"forceCustomAds", "NO"}};

// A player's record in which every field differs from its default.
const json playersRecord = {{"lastNewsID", 17},
                            {"brickStyle", 5},
                            {"minFX", true},
                            {"rotateCW", false},
                            {"showControls", false},
                            {"controlsLeft", true},
                            {"fxVolume", 0.3},
                            {"musicVolume", 0.4},
                            {"difficulty", 4},
                            {"hideInstructions", true},
                            {"showBar", true},
                            {"forceCustomAds", "YES"},
                            {"adClickURL", "https://www.korvalux.net/ad?id=7"},
                            {"bannerImg", "banner_2.png"},
                            {"interstitialImg", "full_2.png"}};

struct Preset {
  double moveDownInterval;
  int linesToGet, linesToRemove;
  double lineBonusTime;
  bool useAdvancedBricks, showGhost, showGrid;
};
// Row 0 is level 1. Levels 3 and 4 differ only in useAdvancedBricks, so that flag alone tells them
// apart.
const Preset presets[] = {{1250, 12, 3, 7000, false, true, true},
                          {1000, 15, 2, 6500, false, false, true},
                          {850, 15, 1, 6000, false, false, false},
                          {850, 15, 1, 6000, true, false, false}};

// The level must be 1 to 4, as it indexes the table unchecked.
void expectPreset(int level) {
  const Preset& p = presets[level - 1];
  EXPECT_EQ(moveDownInterval, p.moveDownInterval) << "level " << level;
  EXPECT_EQ(linesToGet, p.linesToGet) << "level " << level;
  EXPECT_EQ(linesToRemove, p.linesToRemove) << "level " << level;
  EXPECT_EQ(lineBonusTime, p.lineBonusTime) << "level " << level;
  EXPECT_EQ(useAdvancedBricks, p.useAdvancedBricks) << "level " << level;
  EXPECT_EQ(showGhost, p.showGhost) << "level " << level;
  EXPECT_EQ(showGrid, p.showGrid) << "level " << level;
}

// Values no preset uses, so a test sees whether setDifficulty ran.
void scrambleDifficultyValues() {
  // No row contains -1, and no row has all three flags true at once.
  moveDownInterval = -1;
  linesToGet = linesToRemove = -1;
  lineBonusTime = -1;
  useAdvancedBricks = showGhost = showGrid = true;
}

// Each test gets its own root folder with the documents folder inside it. The extra level lets a
// test move the documents folder away and put something else in its place without leaving the
// root. A test usually writes settings.dat, loads it, and then compares Options, the active
// preset, the file and whatever else lies in the folder.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kx-settings-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs a buffer it may
    // change.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    docs = root + "/docs";
    fs::create_directory(docs);
    // The diagnostics switch outlives the test, so its state is remembered here and put back in
    // TearDown. It has to be on for the tests that compare what loading and saving print.
    diagnosticsWereOn = diagnosticsEnabled();
    setDiagnosticsEnabled(true);
    restart();
  }
  void TearDown() override {
    engine.reset();
    resetGlobals();
    setDiagnosticsEnabled(diagnosticsWereOn);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A new run of the app on the same documents folder.
  void restart() {
    // The old engine goes before the globals are reset and the new one is built. Since Options
    // starts again from its defaults, other values seen after the next load must have come from
    // the file.
    engine.reset();
    resetGlobals();
    EngineConfig config;
    config.device = {
        .documentsDir = docs, .language = "en", .platform = "Win", .seed = 1, .launchUrls = false};
    engine = std::make_unique<Engine>(makeHeadlessBackend(), config);
    ASSERT_TRUE(engine->ok());
  }
  std::string file() const { return docs + "/settings.dat"; }
  // Parsing with exceptions off turns a damaged file into a discarded value. That equals no
  // expected record, so the comparison fails instead of the test throwing.
  json saved() const { return json::parse(slurp(file()), nullptr, false); }
  // Names in the documents folder other than settings.dat.
  std::vector<std::string> others() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(docs))
      if (e.path().filename() != "settings.dat") out.push_back(e.path().filename().string());
    return out;
  }
  void removeOthers() const {
    // The names are collected in full before the first deletion, so the folder does not change
    // while it is being listed.
    for (const auto& name : others()) fs::remove_all(docs + "/" + name);
  }

  std::string root, docs;
  bool diagnosticsWereOn = true;
  std::unique_ptr<Engine> engine;
};

TEST_F(SettingsTest, FirstRunWritesTheTwelveDefaultsAndActivatesLevelOne) {
  EXPECT_EQ(settingsPath(), docs + "/settings.dat");
  // With the values scrambled, the check of preset 1 passes only if loading really applied it.
  scrambleDifficultyValues();
  testing::internal::CaptureStderr();
  const SettingsLoadResult r = loadSettings();
  const std::string out = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(r.firstRun);
  EXPECT_EQ(saved(), twelveDefaults);
  EXPECT_EQ(asJson(Options), twelveDefaults);
  expectPreset(1);
  EXPECT_NE(slurp(file()).find("\"lastNewsID\": 0,"), std::string::npos) << "whole numbers stay whole";
  // The exact text also fixes the order: the defaults are saved first, then the difficulty is
  // activated.
  EXPECT_EQ(out, "\nsaveSettings(): OK\n\nsetDifficulty(): 1\n");
  EXPECT_TRUE(others().empty());

  // The second start reads what the first wrote and lists it.
  restart();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(loadSettings().firstRun);
  const std::string listed = testing::internal::GetCapturedStderr();
  // rfind with position 0 matches only at the start, so this asks whether the listing begins with
  // these lines.
  EXPECT_EQ(listed.rfind("\nloadSettings():\nlastNewsID = 0 (number)\nbrickStyle = 2 (number)\n", 0), 0u)
      << listed;
  EXPECT_NE(listed.find("\nmusicVolume = 0.7 (number)\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\nminFX = false (boolean)\n"), std::string::npos) << listed;
  // forceCustomAds ends the listing and the difficulty line follows directly. No save is reported
  // in between, so loading a good file does not write it again.
  EXPECT_NE(listed.find("\nforceCustomAds = NO (string)\n\n\nsetDifficulty(): 1\n"), std::string::npos)
      << listed;
}

TEST_F(SettingsTest, EachLevelSetsItsPresetAndOtherLevelsChangeNothing) {
  for (int level = 1; level <= 4; ++level) {
    scrambleDifficultyValues();
    EXPECT_TRUE(setDifficulty(level));
    EXPECT_EQ(Options.difficulty, level);
    expectPreset(level);
  }
  scrambleDifficultyValues();
  // A level may also arrive as text, and then it has to be a whole number from 1 to 4 and nothing
  // more.
  EXPECT_TRUE(setDifficulty(std::string("3")));
  EXPECT_EQ(Options.difficulty, 3);
  expectPreset(3);

  // The values are not scrambled again here, so finding preset 3 intact shows that a refused level
  // touches neither the record nor the active values.
  for (const std::string bad : {"", "abc", "0", "5", "2.5", "3x", "1e99"}) {
    EXPECT_FALSE(setDifficulty(bad)) << bad;
    EXPECT_EQ(Options.difficulty, 3) << bad;
    expectPreset(3);
  }
  EXPECT_FALSE(setDifficulty(0));
  // The smallest int is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_FALSE(setDifficulty(-2147483647 - 1));
  EXPECT_EQ(Options.difficulty, 3);
  expectPreset(3);
  EXPECT_FALSE(fs::exists(file())) << "setDifficulty never saves";
}

TEST_F(SettingsTest, TheSavedDifficultyIsAppliedAtStart) {
  struct Case {
    std::string value;  // as it stands in the file
    int level;
    bool damaged;
  };
  // In the file the level may be a number or a text, with spaces around it, and 2.0 counts as 2.
  // Whatever does not come to a whole number from 1 to 4 falls back to level 1 and counts as
  // damage.
  const Case cases[] = {{"4", 4, false},   {"\"3\"", 3, false}, {"\" 2 \"", 2, false}, {"2.0", 2, false},
                        {"0", 1, true},    {"5", 1, true},      {"2.5", 1, true},      {"\"x\"", 1, true},
                        {"true", 1, true}, {"null", 1, true},   {"[4]", 1, true},      {"-4", 1, true}};
  for (const Case& c : cases) {
    removeOthers();
    put(file(), "{\"brickStyle\": 6, \"difficulty\": " + c.value + "}");
    scrambleDifficultyValues();
    const SettingsLoadResult r = loadSettings();
    EXPECT_EQ(Options.difficulty, c.level) << c.value;
    expectPreset(c.level);
    // The neighbouring field must survive whether or not the difficulty is usable.
    EXPECT_EQ(Options.brickStyle, 6) << c.value;
    EXPECT_EQ(!r.keptAsidePath.empty(), c.damaged) << c.value;
    if (c.damaged) {
      // The file written in place of the damaged one already holds the fallback level.
      EXPECT_EQ(saved()["difficulty"], c.level) << c.value;
    }
  }
}

// Every cut of a saved file keeps exactly the members followed by the next member's whole name or
// the closing '}'; a number cut short ("17" → "1") is not taken for a value.
TEST_F(SettingsTest, EveryTruncationOfAFileKeepsTheMembersThatWereWhole) {
  put(file(), playersRecord.dump(2) + "\n");
  ASSERT_NO_FATAL_FAILURE(loadSettings());
  ASSERT_EQ(asJson(Options), playersRecord);
  ASSERT_TRUE(saveSettings());
  // The cuts are made from the text saveSettings writes, not from the dump above, whose members
  // may stand in another order.
  const std::string whole = slurp(file());

  // Where the text proves each member whole: the closing quote of the next name, or the '}'.
  std::map<std::string, size_t> terminator;
  for (const auto& [name, value] : playersRecord.items()) {
    // This relies on the saved file writing a member as its name, a colon, one space and the value
    // as dump() prints it.
    const std::string member = "\"" + name + "\": " + value.dump();
    const size_t at = whole.find(member);
    ASSERT_NE(at, std::string::npos) << member;
    const size_t next = whole.find_first_not_of(" \n", at + member.size());
    // After the value comes either the closing '}' or a comma. After a comma, the first quote
    // opens the next name and the second closes it, and that second position is recorded. In
    // "brickStyle": 5, "minFX" the 5 counts only once the quote after minFX is there.
    terminator[name] = whole[next] == '}' ? next : whole.find('"', whole.find('"', next) + 1);
  }
  const json defaults = twelveDefaults;

  // Each length means another load, and each load would print its listing.
  setDiagnosticsEnabled(false);
  // Length 0 is the empty file; the full length is left out because the uncut record was loaded
  // above.
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    put(file(), cut);
    const SettingsLoadResult r = loadSettings();
    const json got = asJson(Options);
    for (const auto& [name, value] : playersRecord.items()) {
      // A cut of this length holds the bytes 0 to length - 1, so the terminator is included only
      // when length is greater than its position.
      if (length > terminator[name])
        EXPECT_EQ(got[name], value) << name << " at length " << length;
      else if (defaults.contains(name))
        EXPECT_EQ(got[name], defaults[name]) << name << " at length " << length;
      else
        EXPECT_FALSE(got.contains(name)) << name << " at length " << length;
    }
    // Only level 4 uses the advanced bricks, so this shows that the active preset follows the
    // difficulty that survived. That is either the saved 4 or the default 1, so the index on the
    // next line is in range.
    EXPECT_EQ(useAdvancedBricks, Options.difficulty == 4) << "at length " << length;
    EXPECT_EQ(moveDownInterval, presets[Options.difficulty - 1].moveDownInterval);
    // A cut that loses nothing but white space after the '}' still decodes, and then no file may
    // be set aside.
    const bool decodes = json::accept(cut);
    ASSERT_EQ(r.keptAsidePath.empty(), decodes) << "at length " << length;
    if (!decodes) {
      EXPECT_EQ(slurp(r.keptAsidePath), cut) << "the cut file is kept as it was";
      EXPECT_EQ(saved(), got) << "a sound file takes its place";
    }
    // The next length starts with settings.dat alone in the folder.
    removeOthers();
  }
  setDiagnosticsEnabled(true);
}

// One bad member costs that member only; the file is kept aside and a sound one written.
TEST_F(SettingsTest, AFieldWithAnUnusableValueTakesItsDefaultAndTheRestIsKept) {
  // A parser that calls itself for each bracket could run out of stack on 100000 levels.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string field, value;
  };
  // Each value is well formed enough for the rest of the file to be read, but wrong for its field.
  // A number given as text is refused here, although difficulty accepts one. 18446744073709551615
  // is the largest unsigned 64-bit number and would turn into -1 if it were simply narrowed. The
  // picture fields take plain file names only, so separators and ".." are refused.
  const Case cases[] = {
      {"brickStyle", "0"},
      {"brickStyle", "7"},
      {"brickStyle", "1e30"},
      {"brickStyle", "\"3\""},
      {"brickStyle", "4.5"},
      {"brickStyle", "18446744073709551615"},
      {"fxVolume", "-0.1"},
      {"fxVolume", "1.01"},
      {"musicVolume", "\"0.5\""},
      {"musicVolume", "null"},
      {"lastNewsID", "-1"},
      {"lastNewsID", "\"12\""},
      {"lastNewsID", "{}"},
      {"minFX", "1"},
      {"showBar", "\"true\""},
      {"rotateCW", deep},
      {"forceCustomAds", "\"yes\""},
      {"forceCustomAds", "0"},
      {"adClickURL", "12"},
      {"adClickURL", "\"http://a/\xFF\""},
      {"bannerImg", "\"../banner.png\""},
      {"bannerImg", "\"gfx/banner.png\""},
      {"bannerImg", "\"..\""},
      {"interstitialImg", "\"a\\\\b.png\""},
      {"interstitialImg", "[]"},
      {"hideInstructions", "\"\""},
  };
  const OptionsRecord defaults = defaultOptions();
  for (const Case& c : cases) {
    removeOthers();
    // The text is put together by hand because dump() throws on a value such as the one with the
    // byte 0xFF.
    std::string text = "{";
    for (const auto& [name, value] : playersRecord.items())
      text += "\"" + name + "\": " + (name == c.field ? c.value : value.dump()) + ",\n";
    // The unknown member closes the object without a trailing comma. It must not turn up in
    // resetFields, which is compared with the one bad field below.
    text += "\"unknown\": [1, {\"x\": 2}]}";
    put(file(), text);

    json expected = playersRecord;
    const json fallback = asJson(defaults);
    // The twelve fixed fields fall back to a default; an optional field has none and must be
    // absent.
    if (fallback.contains(c.field))
      expected[c.field] = fallback[c.field];
    else
      expected.erase(c.field);

    const SettingsLoadResult r = loadSettings();
    // Only the start of the value goes into the label, or the deeply nested one would fill the
    // output.
    const std::string label = c.field + " = " + c.value.substr(0, 40);
    EXPECT_EQ(asJson(Options), expected) << label;
    EXPECT_EQ(r.resetFields, std::vector<std::string>{c.field}) << label;
    ASSERT_FALSE(r.keptAsidePath.empty()) << label;
    EXPECT_EQ(slurp(r.keptAsidePath), text) << label;
    EXPECT_EQ(saved(), expected) << label;
    // No case touches difficulty, so the player's level 4 has to stay active.
    expectPreset(4);
  }
}

TEST_F(SettingsTest, AFileThatCannotBeDecodedStartsWithSoundValuesAndIsKeptAside) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string name, text;
    json kept;  // members that survive
  };
  // Members are kept up to the point where decoding stops, and only if the next name or the '}'
  // proves them whole. With the NUL between members, brickStyle is lost because no name follows
  // its comma. After the overflowing number, brickStyle is lost because it comes later. The last
  // text holds 17 MiB of filler, just over the limit, and the two members before the filler
  // survive.
  const std::vector<Case> cases = {
      {"empty", "", json::object()},
      {"not JSON", "settings, please", json::object()},
      {"an array", "[{\"brickStyle\": 5}]", json::object()},
      {"a number", "5", json::object()},
      {"deep nesting", deep, json::object()},
      {"deep nesting inside", "{\"minFX\": true, \"x\": " + deep + ", \"brickStyle\": 5,", {{"minFX", true}}},
      {"cut short",
       "{\"brickStyle\": 5, \"minFX\": true, \"showBar\": tr",
       {{"brickStyle", 5}, {"minFX", true}}},
      {"two objects", "{\"brickStyle\": 5} {\"brickStyle\": 6}", {{"brickStyle", 5}}},
      // The parser takes a NUL byte for the end of the text; what follows would be lost at the save.
      {"a NUL and more after the object",
       "{\"brickStyle\": 5}" + std::string(1, '\0') + "{\"brickStyle\": 6}",
       {{"brickStyle", 5}}},
      {"a NUL after the object and its line end",
       "{\"brickStyle\": 5, \"minFX\": true}\n" + std::string(1, '\0'),
       {{"brickStyle", 5}, {"minFX", true}}},
      {"a NUL between members",
       "{\"minFX\": true, \"brickStyle\": 5," + std::string(1, '\0') + " \"showBar\": true}",
       {{"minFX", true}}},
      {"overflowing number",
       "{\"minFX\": true, \"lastNewsID\": 1e999, \"brickStyle\": 5}",
       {{"minFX", true}}},
      {"control character",
       "{\"minFX\": true, \"adClickURL\": \"a\x01\", \"brickStyle\": 5}",
       {{"minFX", true}}},
      // Bytes that are not UTF-8 cost only the member that holds them.
      {"not UTF-8 in an unknown member",
       "{\"brickStyle\": 5, \"name\": \"J\xC3\", \"minFX\": true}",
       {{"brickStyle", 5}, {"minFX", true}}},
      {"not UTF-8 in a field",
       "{\"brickStyle\": 5, \"bannerImg\": \"b\xED\xA0\x80.png\", \"minFX\": true}",
       {{"brickStyle", 5}, {"minFX", true}}},
      {"over 16 MiB",
       "{\"brickStyle\": 5, \"minFX\": true, \"x\": \"" + std::string(17 << 20, 'x') + "\"}",
       {{"brickStyle", 5}, {"minFX", true}}},
  };
  for (const Case& c : cases) {
    removeOthers();
    put(file(), c.text);
    scrambleDifficultyValues();
    const SettingsLoadResult r = loadSettings();

    json expected = twelveDefaults;
    // update() overwrites the defaults with the members that survive, so expected is the complete
    // record.
    expected.update(c.kept);
    EXPECT_EQ(asJson(Options), expected) << c.name;
    // None of the texts has a difficulty, so the default level is the one to expect.
    expectPreset(1);
    ASSERT_FALSE(r.keptAsidePath.empty()) << c.name;
    EXPECT_EQ(fs::path(r.keptAsidePath).parent_path(), fs::path(docs)) << c.name;
    EXPECT_EQ(fs::path(r.keptAsidePath).filename().string().rfind("settings.dat.corrupt-", 0), 0u) << c.name;
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of file contents.
    EXPECT_TRUE(slurp(r.keptAsidePath) == c.text) << c.name << ": the bad file is kept byte for byte";
    EXPECT_EQ(saved(), expected) << c.name;
  }
}

TEST_F(SettingsTest, WhiteSpaceAfterTheObjectIsNoDamage) {
  for (const std::string after : {"\n", " \t\r\n\n"}) {
    const std::string text = "{\"brickStyle\": 4}" + after;
    put(file(), text);
    const SettingsLoadResult r = loadSettings();
    EXPECT_TRUE(r.keptAsidePath.empty());
    EXPECT_EQ(Options.brickStyle, 4);
    // The unusual white space is still there, so loading did not rewrite the file.
    EXPECT_EQ(slurp(file()), text);
    EXPECT_TRUE(others().empty());
  }
}

// The names the settings code really makes are names no download may take.
TEST_F(SettingsTest, DownloadsCannotTakeTheNamesOfTheSettingsFiles) {
  // Loading a damaged file makes the settings code produce a real kept-aside name, so the test
  // need not make one up.
  put(file(), "damaged");
  const SettingsLoadResult r = loadSettings();
  ASSERT_FALSE(r.keptAsidePath.empty());
  Device& device = engine->device();
  device.claimDocuments(settingsDocumentNames());
  const std::string keptAside = fs::path(r.keptAsidePath).filename().string();
  // The ending is invented: the claim has to cover whatever follows the prefix, not just one known
  // name.
  const std::string temporary = temporaryPrefixFor("settings.dat") + "4242-0123456789abcdef";
  // An empty path means the download is refused. The name with "-1" shows that variants of a
  // kept-aside name are covered too.
  for (const std::string& name : {std::string("settings.dat"), keptAside, keptAside + "-1", temporary})
    EXPECT_EQ(device.downloadPath(name), "") << name;
  // An ordinary picture name still leads into the documents folder, so the claim is not too wide.
  EXPECT_EQ(device.downloadPath("banner_2.png"), docs + "/banner_2.png");
  EXPECT_TRUE(fs::exists(r.keptAsidePath)) << "claiming removes no kept-aside file";
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(SettingsTest, SomethingOtherThanAFileAtTheNameIsMovedAside) {
  fs::create_directory(file());
  // With a file inside, the folder cannot be replaced without losing something, so it has to be
  // moved with its contents.
  put(file() + "/inside", "kept");
  loadSettings();
  EXPECT_EQ(asJson(Options), twelveDefaults);
  ASSERT_EQ(others().size(), 1u);
  EXPECT_EQ(slurp(docs + "/" + others()[0] + "/inside"), "kept");
  EXPECT_EQ(saved(), twelveDefaults);

  // A pipe must not hang the start.
  fs::remove(file());
  // Opening a pipe for reading normally waits until something opens it for writing, and here
  // nothing ever does.
  ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
  const SettingsLoadResult r = loadSettings();
  EXPECT_FALSE(r.keptAsidePath.empty());
  // The pipe itself has been renamed; reading it to make a copy would have blocked.
  EXPECT_TRUE(fs::is_fifo(r.keptAsidePath));
  EXPECT_EQ(saved(), twelveDefaults);
}

TEST_F(SettingsTest, MissingFieldsComeFromTheDefaultsAndUnknownOnesAreDropped) {
  const std::string text = "{\"brickStyle\": 4, \"showBar\": true, \"future\": {\"a\": [1, 2]}}";
  put(file(), text);
  const SettingsLoadResult r = loadSettings();
  json expected = twelveDefaults;
  expected["brickStyle"] = 4;
  expected["showBar"] = true;
  EXPECT_EQ(asJson(Options), expected);
  // A missing field is not a reset one: resetFields lists only values that were present and
  // unusable.
  EXPECT_TRUE(r.resetFields.empty());
  EXPECT_TRUE(r.keptAsidePath.empty()) << "an older file is not damage";
  EXPECT_EQ(slurp(file()), text) << "loading alone does not rewrite it";
  ASSERT_TRUE(saveSettings());
  // The save writes from Options, which has no place for the unknown member, so "future"
  // disappears here and not at the load.
  EXPECT_EQ(saved(), expected);
  EXPECT_TRUE(others().empty());
}

TEST_F(SettingsTest, AFailedSaveReturnsFalseAndKeepsTheOldFile) {
  loadSettings();
  const std::string old = slurp(file());

  // The disk fills up in the middle of the save.
  Options.adClickURL = "https://www.korvalux.net/" + std::string(200000, 'x');
  Options.brickStyle = 6;
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write fails with an error that saveSettings can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
  // afterwards.
  struct rlimit small = limit;
  // 4096 bytes are far fewer than the 200000 characters of the address, so the write breaks off
  // partway.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  const bool ok = saveSettings();
  const std::string out = testing::internal::GetCapturedStderr();
  // Limit and signal handler are restored before the checks, because they apply to the whole
  // process and to every file it writes.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(out.rfind("\nsaveSettings(): FILE ERROR: cannot write ", 0), 0u) << out;
  // The old contents are complete, so the failed write did not go into settings.dat itself.
  EXPECT_EQ(slurp(file()), old);
  EXPECT_TRUE(others().empty()) << "no temporary file is left";
  EXPECT_EQ(Options.brickStyle, 6) << "the record keeps the change for the next save";

  // The documents folder is replaced by a file.
  fs::rename(docs, root + "/docs-away");
  // The folder's path now names a plain file, so nothing can be created below it and the save must
  // fail without a file size limit.
  put(docs, "not a folder");
  EXPECT_FALSE(saveSettings());
  // The plain file has to go first, as a folder cannot be renamed over it.
  fs::remove(docs);
  fs::rename(root + "/docs-away", docs);

  // With room again the next save goes through.
  ASSERT_TRUE(saveSettings());
  EXPECT_EQ(saved()["brickStyle"], 6);
}

TEST_F(SettingsTest, OptionalFieldsRoundTripAndSurviveRestarts) {
  loadSettings();
  EXPECT_FALSE(saved().contains("bannerImg")) << "absent fields are not written";
  Options.bannerImg = "banner_2.png";
  // An empty string is a value that is set, and after the restart it must come back as "" and not
  // as absent.
  Options.adClickURL = "";
  ASSERT_TRUE(saveSettings());

  restart();
  loadSettings();
  EXPECT_EQ(Options.bannerImg, "banner_2.png");
  EXPECT_EQ(Options.adClickURL, "");
  EXPECT_FALSE(Options.interstitialImg.has_value());

  // A save for something else writes the whole record, so the picture name stays.
  setDifficulty(2);
  // The name holds characters of two and three bytes in UTF-8, which have to survive both writing
  // and reading.
  Options.interstitialImg = "Jürgen ✓.png";
  ASSERT_TRUE(saveSettings());
  restart();
  testing::internal::CaptureStderr();
  loadSettings();
  const std::string out = testing::internal::GetCapturedStderr();
  // This name was set two restarts ago and has been through a save made for other fields.
  EXPECT_EQ(Options.bannerImg, "banner_2.png");
  EXPECT_EQ(Options.interstitialImg, "Jürgen ✓.png");
  EXPECT_EQ(Options.difficulty, 2);
  expectPreset(2);
  EXPECT_NE(out.find("\nbannerImg = banner_2.png (string)\n"), std::string::npos) << out;
  EXPECT_TRUE(others().empty());
}

TEST_F(SettingsTest, WithoutAnEngineNothingIsReadOrWrittenAndNothingBreaks) {
  engine.reset();
  // Without an engine there is no documents folder, and the empty path stands for that.
  EXPECT_EQ(settingsPath(), "");
  EXPECT_FALSE(saveSettings());
  // A value other than the default shows that loading really resets the record even when it has
  // nothing to read.
  Options.brickStyle = 6;
  const SettingsLoadResult r = loadSettings();
  // Having no place to look is not the same as finding no file, so this does not count as a first
  // run.
  EXPECT_FALSE(r.firstRun);
  EXPECT_EQ(asJson(Options), twelveDefaults);
  expectPreset(1);
}

}  // namespace
}  // namespace kx
