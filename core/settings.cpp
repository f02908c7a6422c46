#include "core/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/temp_file.h"

namespace kx {

namespace {

using nlohmann::json;

constexpr const char* fileName = "settings.dat";
// The same cap as engine/json_file; anything longer is not a settings file.
constexpr size_t maxFileSize = 16 << 20;
// U+FFFD: stands for bytes that were not UTF-8.
constexpr const char* replacementChar = "\xEF\xBF\xBD";

// The members in the order they are listed when loaded.
constexpr std::array<const char*, 15> fieldOrder = {
    "lastNewsID",   "brickStyle",     "minFX",       "rotateCW",   "showControls",
    "controlsLeft", "fxVolume",       "musicVolume", "difficulty", "hideInstructions",
    "showBar",      "forceCustomAds", "adClickURL",  "bannerImg",  "interstitialImg"};
constexpr size_t requiredFields = 12;

struct Preset {
  double moveDownInterval;
  int linesToGet;
  int linesToRemove;
  double lineBonusTime;
  bool useAdvancedBricks;
  bool showGhost;
  bool showGrid;
};

constexpr std::array<Preset, 4> presets = {{
    {1250, 12, 3, 7000, false, true, true},
    {1000, 15, 2, 6500, false, false, true},
    {850, 15, 1, 6000, false, false, false},
    {850, 15, 1, 6000, true, false, false},
}};

// Control characters would garble the console; hostile files can hold anything.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (text.size() > 200) out += "...";
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// [SECTION] Field values

// Whole numbers are written without a fraction, so the file reads "0", not "0.0".
json number(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
    return json(static_cast<long long>(value));
  return json(value);
}

std::optional<double> finiteNumber(const json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<int> wholeNumberIn(const json& v, int lo, int hi) {
  const auto d = finiteNumber(v);
  if (!d || *d != std::floor(*d) || *d < lo || *d > hi) return std::nullopt;
  return static_cast<int>(*d);
}

// Text as the player never types it: a level like "3", " 3" or "3.0".
std::optional<int> levelFromText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(" \t\r\n");
  const std::string digits = text.substr(first, last - first + 1);
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(digits.c_str(), &end);
  if (errno != 0 || end != digits.c_str() + digits.size() || !std::isfinite(d) || d != std::floor(d) ||
      std::fabs(d) > 1e9)
    return std::nullopt;
  return static_cast<int>(d);
}

std::optional<std::string> cleanText(const json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string s = v.get<std::string>();
  if (s.find(replacementChar) != std::string::npos) return std::nullopt;
  return s;
}

// A picture name must stay inside the documents folder; empty means "none yet".
std::optional<std::string> pictureName(const json& v) {
  auto s = cleanText(v);
  if (!s) return std::nullopt;
  if (s->size() > 255 || *s == "." || s->find("..") != std::string::npos) return std::nullopt;
  for (unsigned char c : *s)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
  return s;
}

// Takes one saved member into `o`; false when its value cannot be used (the field keeps its
// default). Unknown names are dropped: the next save writes only our fields.
bool takeField(OptionsRecord& o, const std::string& name, const json& v) {
  auto flag = [&](bool& field) {
    if (!v.is_boolean()) return false;
    field = v.get<bool>();
    return true;
  };
  auto volume = [&](double& field) {
    const auto d = finiteNumber(v);
    if (!d || *d < 0 || *d > 1) return false;
    field = *d;
    return true;
  };
  auto text = [&](std::optional<std::string>& field, std::optional<std::string> s) {
    if (!s) return false;
    field = std::move(*s);
    return true;
  };
  if (name == "lastNewsID") {
    const auto d = finiteNumber(v);
    if (!d || *d < 0) return false;
    o.lastNewsID = *d;
    return true;
  }
  if (name == "brickStyle") {
    const auto n = wholeNumberIn(v, 1, 6);
    if (n) o.brickStyle = *n;
    return n.has_value();
  }
  if (name == "difficulty") {
    // A level saved as text ("3") is the level, as setDifficulty takes it.
    std::optional<int> n = v.is_string() ? levelFromText(v.get<std::string>()) : wholeNumberIn(v, 1, 4);
    if (!n || *n < 1 || *n > 4) return false;
    o.difficulty = *n;
    return true;
  }
  if (name == "minFX") return flag(o.minFX);
  if (name == "rotateCW") return flag(o.rotateCW);
  if (name == "showControls") return flag(o.showControls);
  if (name == "controlsLeft") return flag(o.controlsLeft);
  if (name == "hideInstructions") return flag(o.hideInstructions);
  if (name == "showBar") return flag(o.showBar);
  if (name == "fxVolume") return volume(o.fxVolume);
  if (name == "musicVolume") return volume(o.musicVolume);
  if (name == "forceCustomAds") {
    const auto s = cleanText(v);
    if (!s || (*s != "YES" && *s != "NO")) return false;
    o.forceCustomAds = *s;
    return true;
  }
  if (name == "adClickURL") return text(o.adClickURL, cleanText(v));
  if (name == "bannerImg") return text(o.bannerImg, pictureName(v));
  if (name == "interstitialImg") return text(o.interstitialImg, pictureName(v));
  return true;
}

json encode(const OptionsRecord& o) {
  json j = json::object();
  j["lastNewsID"] = number(o.lastNewsID);
  j["brickStyle"] = o.brickStyle;
  j["minFX"] = o.minFX;
  j["rotateCW"] = o.rotateCW;
  j["showControls"] = o.showControls;
  j["controlsLeft"] = o.controlsLeft;
  j["fxVolume"] = number(o.fxVolume);
  j["musicVolume"] = number(o.musicVolume);
  j["difficulty"] = o.difficulty;
  j["hideInstructions"] = o.hideInstructions;
  j["showBar"] = o.showBar;
  j["forceCustomAds"] = o.forceCustomAds;
  if (o.adClickURL) j["adClickURL"] = *o.adClickURL;
  if (o.bannerImg) j["bannerImg"] = *o.bannerImg;
  if (o.interstitialImg) j["interstitialImg"] = *o.interstitialImg;
  return j;
}

// "name = value (type)"
void printFields(const OptionsRecord& o) {
  const json j = encode(o);
  for (const char* name : fieldOrder) {
    const auto it = j.find(name);
    if (it == j.end()) continue;
    if (it->is_string())
      print(std::string(name) + " = " + printable(it->get<std::string>()) + " (string)");
    else if (it->is_boolean())
      print(std::string(name) + " = " + (it->get<bool>() ? "true" : "false") + " (boolean)");
    else
      print(std::string(name) + " = " + it->dump() + " (number)");
  }
}

// [SECTION] Reading a file that may be damaged

// Replaces every byte that does not begin a well-formed UTF-8 sequence by U+FFFD, so that one
// bad byte does not hide the members after it. True when anything was replaced.
bool repairUtf8(std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < n && s[i] >= lo && s[i] <= hi;
  };
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t len = 0;
    if (c < 0x80)
      len = 1;
    else if (c >= 0xC2 && c <= 0xDF && cont(i + 1))
      len = 2;
    else if (c == 0xE0 && cont(i + 1, 0xA0) && cont(i + 2))
      len = 3;
    else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(i + 1) && cont(i + 2))
      len = 3;
    else if (c == 0xED && cont(i + 1, 0x80, 0x9F) && cont(i + 2))
      len = 3;
    else if (c == 0xF0 && cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3))
      len = 4;
    else if (c >= 0xF1 && c <= 0xF3 && cont(i + 1) && cont(i + 2) && cont(i + 3))
      len = 4;
    else if (c == 0xF4 && cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3))
      len = 4;
    if (len == 0) {
      out += replacementChar;
      changed = true;
      ++i;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  if (changed) text = std::move(out);
  return changed;
}

// Collects the members of the top-level object as far as the text can be read. A member counts
// only once the next member's name or the closing '}' has been read: a number cut short ("12" →
// "1") still lexes as a number.
// Nested values are kept as empty containers (no field takes one); their contents are skipped,
// and the parser keeps its own stack, so deep nesting costs no recursion.
class MemberSalvage : public nlohmann::json_sax<json> {
 public:
  json members = json::object();
  bool isObject = false;
  bool complete = false;
  std::string problem;

  bool null() override { return value(json()); }
  bool boolean(bool v) override { return value(json(v)); }
  bool number_integer(number_integer_t v) override { return value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
  bool string(string_t& v) override { return value(json(v)); }
  bool binary(binary_t&) override { return value(json::array()); }
  bool start_object(std::size_t) override {
    if (depth_ == 0)
      isObject = true;
    else if (!value(json::object()))
      return false;
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) {
      commit();
      key_ = k;
    }
    return true;
  }
  bool end_object() override {
    if (--depth_ == 0) {
      commit();
      complete = true;
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (!value(json::array())) return false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    problem = "cannot be decoded as JSON (at byte " + std::to_string(position) + ")";
    return false;
  }

 private:
  bool value(json v) {
    if (depth_ == 0) {
      problem = "holds no JSON object";
      return false;
    }
    if (depth_ == 1) {
      pending_ = std::move(v);
      hasPending_ = true;
    }
    return true;
  }
  void commit() {
    if (hasPending_) members[key_] = std::move(pending_);
    hasPending_ = false;
  }
  int depth_ = 0;
  std::string key_;
  json pending_;
  bool hasPending_ = false;
};

enum class FileState { missing, read, unreadable };

// The file's bytes, at most maxFileSize of them (`oversize` tells when there were more). The open
// does not block, so a pipe planted at the name cannot hang the start.
FileState readSettingsFile(const std::string& path, std::string& text, bool& oversize, std::string& why) {
  oversize = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileState::missing;
    why = std::strerror(errno);
    return FileState::unreadable;
  }
  struct stat st {};
  FileState state = FileState::read;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    state = FileState::unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a file";
    state = FileState::unreadable;
  }
  char buffer[1 << 16];
  while (state == FileState::read) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      state = FileState::unreadable;
    } else if (n == 0) {
      break;
    } else if (text.size() + size_t(n) > maxFileSize) {
      text.append(buffer, maxFileSize - text.size());
      oversize = true;
      break;
    } else {
      text.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  return state;
}

}  // namespace

bool keepAside(const std::string& path, std::string& keptAs, std::string& why) {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const std::string base = path + keptAsideMark + std::to_string(ms);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) continue;  // rename would overwrite an earlier one
    if (::rename(path.c_str(), name.c_str()) == 0) {
      keptAs = name;
      return true;
    }
    why = std::strerror(errno);
    return false;
  }
  why = "no free name beside it";
  return false;
}

// [SECTION] The record and its file

OptionsRecord defaultOptions() {
  return OptionsRecord{};
}

DocumentNames settingsDocumentNames() {
  return {.names = {fileName},
          .prefixes = {std::string(fileName) + keptAsideMark, temporaryPrefixFor(fileName)}};
}

std::string settingsPath() {
  Engine* engine = Engine::current();
  if (!engine) {
    diag("settingsPath(): no engine, so no documents folder");
    return {};
  }
  return engine->device().documentPath(fileName);
}

bool saveSettings() {
  const std::string path = settingsPath();
  std::string why = "no documents folder";
  const bool ok = !path.empty() && writeJsonFile(path, encode(Options), &why);
  print("");
  print(ok ? "saveSettings(): OK" : "saveSettings(): FILE ERROR: " + why);
  return ok;
}

SettingsLoadResult loadSettings() {
  SettingsLoadResult result;
  Options = defaultOptions();
  const std::string path = settingsPath();
  std::string text, why;
  bool oversize = false;
  const FileState state = path.empty() ? FileState::unreadable : readSettingsFile(path, text, oversize, why);

  if (state == FileState::missing) {
    result.firstRun = true;
    saveSettings();
  } else if (path.empty()) {
    diag("loadSettings(): nowhere to read settings from; using the defaults");
  } else {
    print("");
    print("loadSettings():");

    std::string problem;
    MemberSalvage salvage;
    if (state == FileState::unreadable) {
      problem = "cannot be read (" + why + ")";
    } else {
      const bool repaired = repairUtf8(text);
      bool parsed = false;
      try {
        parsed = json::sax_parse(text, &salvage);
      } catch (const std::exception& e) {
        salvage.problem = std::string("cannot be decoded as JSON (") + e.what() + ")";
      }
      // The parser stops at a NUL byte as at the end of the text; a NUL after a whole object
      // hides whatever follows it, which the next save would lose.
      const size_t nul = text.find('\0');
      if (!parsed || !salvage.complete)
        problem = salvage.problem.empty() ? "cannot be decoded as JSON" : salvage.problem;
      else if (nul != std::string::npos)
        problem = "has more after its JSON object (at byte " + std::to_string(nul) + ")";
      else if (repaired)
        problem = "is not all UTF-8 text";
      if (oversize) problem = "is over 16 MiB";
    }

    // Fields are taken one by one: a bad value costs only its own field.
    std::vector<std::string> missing;
    for (size_t i = 0; i < fieldOrder.size(); ++i) {
      const auto it = salvage.members.find(fieldOrder[i]);
      if (it == salvage.members.end()) {
        if (i < requiredFields) missing.push_back(fieldOrder[i]);
      } else if (!takeField(Options, fieldOrder[i], *it)) {
        result.resetFields.push_back(fieldOrder[i]);
      }
    }
    if (problem.empty() && !result.resetFields.empty()) problem = "holds values that cannot be used";

    if (!problem.empty()) {
      // The player's file is kept for a look later, and a sound one takes its place.
      std::string line = "loadSettings(): " + std::string(fileName) + " " + problem;
      if (!result.resetFields.empty()) line += "; defaults used for " + joined(result.resetFields);
      std::string keptAs, renameWhy;
      if (keepAside(path, keptAs, renameWhy)) {
        result.keptAsidePath = keptAs;
        line += "; the file is kept as " + keptAs;
      } else {
        line += "; it cannot be moved aside (" + renameWhy + ") and stays as it is";
      }
      diag(line);
    } else if (!missing.empty()) {
      // A file from before a field existed: not damage, the next save completes it.
      diag("loadSettings(): " + std::string(fileName) + " has no " + joined(missing) +
           "; using the defaults");
    }
    printFields(Options);
    print("");
    if (!result.keptAsidePath.empty()) saveSettings();
  }
  setDifficulty(Options.difficulty);
  return result;
}

// [SECTION] Difficulty

bool setDifficulty(int level) {
  print("");
  if (level < 1 || level > 4) {
    print("setDifficulty(): " + std::to_string(level) + " is no level from 1 to 4; kept " +
          std::to_string(Options.difficulty));
    return false;
  }
  print("setDifficulty(): " + std::to_string(level));
  Options.difficulty = level;
  const Preset& p = presets[size_t(level - 1)];
  moveDownInterval = p.moveDownInterval;
  linesToGet = p.linesToGet;
  linesToRemove = p.linesToRemove;
  lineBonusTime = p.lineBonusTime;
  useAdvancedBricks = p.useAdvancedBricks;
  showGhost = p.showGhost;
  showGrid = p.showGrid;
  return true;
}

bool setDifficulty(const std::string& level) {
  const auto n = levelFromText(level);
  if (!n) {
    print("");
    print("setDifficulty(): \"" + printable(level) + "\" is no level; kept " +
          std::to_string(Options.difficulty));
    return false;
  }
  return setDifficulty(*n);
}

}  // namespace kx
