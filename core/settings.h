// The settings record `Options` on disk ("settings.dat" in the documents folder, one JSON object)
// and the difficulty presets that setDifficulty puts into the difficulty values of app/globals.h.
#pragma once

#include <string>
#include <vector>

#include "core/globals.h"
#include "engine/device.h"

namespace kx {

// The record a new player starts with: the twelve fields with a default, no optional ones.
OptionsRecord defaultOptions();

// Full path of "settings.dat" in the documents folder of the current engine; empty (with a
// diagnostic) without an engine or a documents folder.
std::string settingsPath();

// The names the settings file takes in the documents folder: settings.dat, its kept-aside copies
// and its temporary files, for Device::claimDocuments.
DocumentNames settingsDocumentNames();

// A damaged file is moved out of the way as "<name>.corrupt-<milliseconds>[-n]", never deleted.
inline constexpr const char* keptAsideMark = ".corrupt-";
bool keepAside(const std::string& path, std::string& keptAs, std::string& why);

// Writes the whole of `Options` as one JSON object, replacing the old file at once; optional
// fields that have no value are left out. False (and the old file untouched) when it cannot.
bool saveSettings();

// What loadSettings found, for callers that want to tell the player (SETTINGS_CHANGED).
struct SettingsLoadResult {
  bool firstRun = false;
  // Fields the file held with a value that could not be used; they took their defaults.
  std::vector<std::string> resetFields;
  // Where a damaged file was kept aside; empty when nothing was moved.
  std::string keptAsidePath;
};

// Replaces `Options` by the saved record and applies its difficulty. No file: the defaults are
// saved. A damaged file is kept aside under a new name and its readable fields are kept.
SettingsLoadResult loadSettings();

// Makes `level` (1 to 4) the difficulty: stores it in `Options` and sets the seven difficulty
// values. Does not save. Any other level is refused with a diagnostic and changes nothing.
bool setDifficulty(int level);
// The level as text ("3"), as a saved file may hold it.
bool setDifficulty(const std::string& level);

}  // namespace kx
