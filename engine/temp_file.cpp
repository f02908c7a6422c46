/*
 * Makes uniquely named files next to a target, and later finds and deletes the ones whose maker
 * has died. Both halves rest on one name form: createTemporaryBeside writes its process id into
 * the name, isTemporaryFileName parses it back out, and removeStaleTemporaryFiles asks the kernel
 * whether that process still exists. Builder and parser therefore have to change together. The
 * only state kept between calls is an atomic counter that feeds the random part of the name.
 */
#include "engine/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/log.h"

namespace kx {

namespace {

constexpr std::string_view kMark = ".kx-tmp-";
constexpr size_t kHexDigits = 16;
constexpr size_t kMaxPidDigits = 10;
// With the eight-byte mark, 255 - 8 - 10 - 1 - 16 leaves 220 bytes for the base name.
constexpr size_t kMaxNameBytes = 255;
// The longest name part kept in front of the mark, so the whole name stays a legal file name.
constexpr size_t kMaxBaseBytes = kMaxNameBytes - kMark.size() - kMaxPidDigits - 1 - kHexDigits;

uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::atomic<uint64_t> nameCounter{0};

// Different on every call and in every process; O_EXCL settles the rare collision.
std::string randomHex() {
  // Within one process the counter alone keeps the inner value different, so two threads reading
  // the same clock tick still get different names.
  const uint64_t clock = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t v = splitMix(clock ^ splitMix(uint64_t(::getpid()) << 32 ^ nameCounter.fetch_add(1)));
  std::string hex(kHexDigits, '0');
  // Takes the lowest four bits first and fills from the right; leading zeros stay, because the
  // parser insists on 16 digits.
  for (size_t i = 0; i < kHexDigits; ++i, v >>= 4) hex[kHexDigits - 1 - i] = "0123456789abcdef"[v & 15];
  return hex;
}

bool isDecimal(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // Refusing an empty string here is what lets isTemporaryFileName read digits[0].
  return !s.empty();
}

bool isLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Signal 0 only asks whether the process exists; EPERM means it does, under another user.
bool processRuns(long pid) {
  // errno is read only after kill has failed. A process id since reused by another program counts
  // as running, so that file stays for a later sweep.
  return pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string temporaryPrefixFor(const std::string& name) {
  return name.substr(0, kMaxBaseBytes) + std::string(kMark);
}

int createTemporaryBeside(const std::string& path, std::string& tempPath, unsigned mode) {
  const size_t slash = path.rfind('/');
  // Keeps the trailing slash; a path without one gives an empty folder, and the file lands in the
  // current directory.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    errno = EINVAL;
    return -1;
  }
  const std::string prefix = folder + temporaryPrefixFor(name) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + randomHex();
    // O_EXCL with O_CREAT fails on anything already there, a symbolic link included.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      tempPath = candidate;
      return fd;
    }
    // Only a taken name is worth another try; a missing folder or a lack of permission would fail
    // the same way each time.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool isTemporaryFileName(std::string_view fileName, long* pid) {
  if (fileName.size() > kMaxNameBytes || fileName.find('/') != std::string_view::npos ||
      fileName.find('\0') != std::string_view::npos)
    return false;
  // The last mark counts, since the target's own name may contain one too. A mark at 0 would mean
  // there is no base name.
  const size_t mark = fileName.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0 || mark > kMaxBaseBytes) return false;
  const std::string_view rest = fileName.substr(mark + kMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  // Refusing a leading zero below also keeps out process 0, for which kill would ask about the
  // caller's own process group.
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view hex = rest.substr(dash + 1);
  // Exactly what std::to_string(getpid()) gives: no sign, no leading zero.
  if (!isDecimal(digits) || digits.size() > kMaxPidDigits || digits[0] == '0') return false;
  if (hex.size() != kHexDigits || !isLowerHex(hex)) return false;
  // Ten digits always fit a long long, so stoll cannot throw, but 9999999999 would not fit a
  // pid_t.
  const long long value = std::stoll(std::string(digits));
  if (value > INT_MAX) return false;
  if (pid) *pid = long(value);
  return true;
}

int removeStaleTemporaryFiles(const std::string& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) {
    diag("removeStaleTemporaryFiles(): cannot list " + dir + ": " + std::strerror(errno));
    return 0;
  }
  // This descriptor belongs to the listing and is closed with it, so closedir has to wait until
  // the last unlinkat.
  const int folder = ::dirfd(listing);
  // Names are gathered first, so the folder does not change while readdir is still walking it.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(listing)) {
    long pid = 0;
    if (isTemporaryFileName(e->d_name, &pid) && !processRuns(pid)) stale.emplace_back(e->d_name);
  }
  int removed = 0;
  for (const std::string& name : stale) {
    struct stat st {};
    // Looked at without following it: a link or a folder of that name is not ours.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(folder, name.c_str(), 0) == 0)
      ++removed;
    else
      diag("removeStaleTemporaryFiles(): cannot remove " + name + ": " + std::strerror(errno));
  }
  ::closedir(listing);
  if (removed > 0)
    diag("removeStaleTemporaryFiles(): removed " + std::to_string(removed) +
         " temporary file(s) of interrupted saves or downloads in " + dir);
  return removed;
}

}  // namespace kx
