// JSON files on disk. Neither function throws; a failure returns false and prints one diagnostic
// line, or, when `why` is given, leaves the reason there for the caller to report in its own words.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kx {

// Reads and decodes the whole file into `out`. False for a missing, unreadable or undecodable
// file (anything but white space after the value included, a NUL byte too) and for one over
// 16 MiB; `out` is then left as it was.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string* why = nullptr);

// Replaces the file at once: a temporary file beside it (engine/temp_file.h) is written whole,
// synced and renamed over it, then the folder is synced. A symbolic link at `path` is replaced,
// never written through. Text that is not valid UTF-8 is written with U+FFFD in its place.
// On failure the old file stays as it was and no temporary file is left behind.
bool writeJsonFile(const std::string& path, const nlohmann::json& value, std::string* why = nullptr);

}  // namespace kx
