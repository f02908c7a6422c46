// Temporary files beside a file being replaced: the one name form, and the sweep that removes
// those an interrupted run left behind and nothing else.
#include "engine/temp_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json_file.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string* folder : {&dir, &outside}) {
      std::string pattern = (fs::temp_directory_path() / "kx-temp-XXXXXX").string();
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      *folder = pattern;
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(outside, ec);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir, outside;
};

// A process id that no process has any more: a child that has ended and been reaped.
long endedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return long(child);
}

TEST_F(TempFileTest, OnlyTheNamesTheWritersMakeAreRecognised) {
  // What the writers make, for short names and for the longest a folder can hold.
  for (const std::string& name : {std::string("settings.dat"), std::string("a"), std::string(255, 'n')}) {
    std::string temp;
    const int fd = createTemporaryBeside(at(name), temp);
    ASSERT_GE(fd, 0) << name.size();
    close(fd);
    const std::string made = fs::path(temp).filename().string();
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir));
    EXPECT_LE(made.size(), 255u);
    EXPECT_EQ(made.rfind(temporaryPrefixFor(name), 0), 0u) << made;
    long pid = 0;
    EXPECT_TRUE(isTemporaryFileName(made, &pid)) << made;
    EXPECT_EQ(pid, long(getpid()));
  }

  const std::string hex = "0123456789abcdef";
  struct Case {
    std::string name;
    bool ours;
  };
  const Case cases[] = {
      {"settings.dat.kx-tmp-4242-" + hex, true},
      {"banner_1.png.kx-tmp-1-" + hex, true},
      {"settings.dat.kx-tmp-4242-" + hex.substr(1), false},  // 15 digits
      {"settings.dat.kx-tmp-4242-" + hex + "0", false},
      {"settings.dat.kx-tmp-4242-0123456789ABCDEF", false},
      {"settings.dat.kx-tmp-04242-" + hex, false},
      {"settings.dat.kx-tmp--4242-" + hex, false},
      {"settings.dat.kx-tmp-42x2-" + hex, false},
      {"settings.dat.kx-tmp-" + hex, false},
      {"settings.dat.kx-tmp-99999999999-" + hex, false},
      {"settings.dat.kx-tmp-4242-" + hex + ".png", false},
      {".kx-tmp-4242-" + hex, false},  // no name in front
      {"settings.dat.tmp-4242-1700000000-0", false},
      {"banner_1.png.partAbC123", false},
      {"settings.dat.corrupt-1700000000000", false},
      {"settings.dat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTemporaryFileName(c.name), c.ours) << c.name;
}

TEST_F(TempFileTest, TheSweepRemovesStaleTemporaryFilesAndNothingElse) {
  const std::string stale = temporaryPrefixFor("settings.dat") + std::to_string(endedProcess()) + "-";
  put(at(stale + "0123456789abcdef"), "{\"half\": ");
  put(at(stale + "fedcba9876543210"), "");
  // Still being written by a running process, this one.
  std::string live;
  const int fd = createTemporaryBeside(at("banner_1.png"), live);
  ASSERT_GE(fd, 0);
  close(fd);
  // A link and a folder of the stale form are not what the writers make.
  put(outside + "/players-file", "kept");
  fs::create_symlink(outside + "/players-file", at(stale + "1111111111111111"));
  fs::create_directory(at(stale + "2222222222222222"));
  put(at(stale + "2222222222222222/inside"), "kept");
  // Near the form, or the app's other files.
  for (const std::string name : {"settings.dat", "settings.dat.corrupt-1700000000000",
                                 "settings.dat.tmp-1-1700000000-0", "banner_1.png.partAbC123"})
    put(at(name), "kept");
  put(at(stale + "0123456789ABCDEF"), "kept");

  std::vector<std::string> expected = files();
  std::erase(expected, stale + "0123456789abcdef");
  std::erase(expected, stale + "fedcba9876543210");

  EXPECT_EQ(removeStaleTemporaryFiles(dir), 2);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(contents(outside + "/players-file"), "kept");
  EXPECT_TRUE(fs::is_symlink(at(stale + "1111111111111111")));
  EXPECT_EQ(contents(at(stale + "2222222222222222/inside")), "kept");
  EXPECT_EQ(removeStaleTemporaryFiles(dir), 0);
  EXPECT_EQ(removeStaleTemporaryFiles(dir + "/missing"), 0);
}

// The file size limit kills the saving process in the middle of its write (SIGXFSZ), as a crash or
// a kill would: what it leaves is the sweep's to remove, and the old file is whole.
TEST_F(TempFileTest, ASaveKilledHalfWayLeavesAFileTheSweepRemoves) {
  const std::string old = "{\"difficulty\": 2}\n";
  put(at("settings.dat"), old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit noCore {};
    setrlimit(RLIMIT_CORE, &noCore);
    struct rlimit small {};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    writeJsonFile(at("settings.dat"), {{"padding", std::string(200000, 'x')}});
    _exit(0);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

  const std::vector<std::string> left = files();
  ASSERT_EQ(left.size(), 2u);
  const std::string& leftover = left[0] == "settings.dat" ? left[1] : left[0];
  long pid = 0;
  EXPECT_TRUE(isTemporaryFileName(leftover, &pid)) << leftover;
  EXPECT_EQ(pid, long(child));
  EXPECT_EQ(removeStaleTemporaryFiles(dir), 1);
  EXPECT_EQ(files(), std::vector<std::string>{"settings.dat"});
  EXPECT_EQ(contents(at("settings.dat")), old);
}

}  // namespace
}  // namespace kx
