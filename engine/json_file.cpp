#include "engine/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/log.h"
#include "engine/temp_file.h"

namespace kx {

namespace {

constexpr size_t maxJsonFileSize = 16 << 20;

bool fail(std::string* why, const char* who, const std::string& reason) {
  if (why)
    *why = reason;
  else
    diag(std::string(who) + ": " + reason);
  return false;
}

std::string systemReason() {
  return std::strerror(errno);
}

// Closes on every path out; close errors matter only after writing and are checked there.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

bool readWhole(int fd, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (text.size() + size_t(n) > maxJsonFileSize) {
      errno = EFBIG;
      return false;
    }
    text.append(buffer, size_t(n));
  }
}

bool writeWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Some file systems cannot sync a folder; that is no reason to call the save failed.
bool syncFolder(const std::string& dir) {
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd < 0) return false;
  return ::fsync(d.fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool readJsonFileImpl(const std::string& path, nlohmann::json& out, std::string* why) {
  const char* who = "readJsonFile()";
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail(why, who, "cannot open " + path + ": " + systemReason());
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return fail(why, who, "cannot read " + path + ": " + systemReason());
  if (!S_ISREG(st.st_mode)) return fail(why, who, path + " is not a file");
  std::string text;
  if (!readWhole(f.fd, text)) return fail(why, who, "cannot read " + path + ": " + systemReason());
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail(why, who, "cannot decode " + path + " as JSON");
  // The parser takes a NUL byte for the end of the text, so it never sees what follows one. A
  // NUL inside a value is an error already; one the parser accepted sits after the value.
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    return fail(why, who, path + " has more after its JSON value (at byte " + std::to_string(nul) + ")");
  out = std::move(value);
  return true;
}

bool writeJsonFileImpl(const std::string& path, const nlohmann::json& value, std::string* why) {
  const char* who = "writeJsonFile()";
  if (path.empty() || path.back() == '/') return fail(why, who, "no file name in \"" + path + "\"");
  if (value.is_discarded()) return fail(why, who, "nothing to write to " + path);
  const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  // A new file beside the target, so the rename stays inside one file system. The rename replaces
  // a symbolic link at `path` itself and never writes to the file it points at.
  std::string temp;
  Fd f{createTemporaryBeside(path, temp)};
  if (f.fd < 0)
    return fail(why, who, "cannot create a temporary file in " + folderOf(path) + ": " + systemReason());

  // The new file keeps the old one's permissions (a link's target's are none of its business).
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(f.fd, old.st_mode & 07777);

  std::string problem;
  if (!writeWhole(f.fd, text))
    problem = "cannot write " + temp + ": " + systemReason();
  else if (::fsync(f.fd) != 0)
    problem = "cannot sync " + temp + ": " + systemReason();
  else if (::close(f.release()) != 0)
    problem = "cannot close " + temp + ": " + systemReason();
  else if (::rename(temp.c_str(), path.c_str()) != 0)
    problem = "cannot replace " + path + ": " + systemReason();
  if (!problem.empty()) {
    ::unlink(temp.c_str());
    return fail(why, who, problem);
  }
  if (!syncFolder(folderOf(path)))
    return fail(why, who, "wrote " + path + " but cannot sync its folder: " + systemReason());
  return true;
}

}  // namespace

bool readJsonFile(const std::string& path, nlohmann::json& out, std::string* why) {
  try {
    return readJsonFileImpl(path, out, why);
  } catch (const std::exception& e) {
    return fail(why, "readJsonFile()", "cannot read " + path + ": " + e.what());
  }
}

bool writeJsonFile(const std::string& path, const nlohmann::json& value, std::string* why) {
  try {
    return writeJsonFileImpl(path, value, why);
  } catch (const std::exception& e) {
    return fail(why, "writeJsonFile()", "cannot write " + path + ": " + e.what());
  }
}

}  // namespace kx
