// Temporary files beside a file that is being replaced: the atomic saves of json_file and the
// downloads of http write one and rename it over the target. A run that is killed in between
// leaves it behind, so every writer uses the one name form made here,
// "<name>.kx-tmp-<process id>-<16 hex digits>", and the start-up sweep removes exactly those.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// Creates a new, empty temporary file beside `path` for writing, with the given permissions
// (before the umask). Never opens an existing file and never goes through a symbolic link.
// Returns its descriptor (close-on-exec) and puts its full path in `tempPath`; -1 with errno set
// when it cannot.
int createTemporaryBeside(const std::string& path, std::string& tempPath, unsigned mode = 0644);

// The part of a temporary name that follows `name`: "settings.dat" gives "settings.dat.kx-tmp-".
std::string temporaryPrefixFor(const std::string& name);

// True when `fileName` (a name without a folder) has exactly the form createTemporaryBeside
// gives; `pid`, when given, receives the process that made it.
bool isTemporaryFileName(std::string_view fileName, long* pid = nullptr);

// Removes the regular files in `dir` whose names are temporary names made by processes that are
// no longer running (a running one, this one included, may still rename its file into place).
// Symbolic links are never followed nor removed, and nothing else is touched. Returns how many
// files were removed.
int removeStaleTemporaryFiles(const std::string& dir);

}  // namespace kx
