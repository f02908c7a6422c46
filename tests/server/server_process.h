// Runs korvalux-server as a child process on 127.0.0.1 with a free port, in a scratch folder of its
// own; its log lines land in a file there.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kx::test {

// A scratch folder removed with everything in it at the end of its scope.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-server-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ServerProcess {
 public:
  // Starts the server with the database in `folder` and the extra arguments, and waits (5 s at most)
  // for its "listening" line. port() is 0 when it did not come up.
  ServerProcess(const std::filesystem::path& folder, std::vector<std::string> extra = {})
      : logPath_(folder / ("server-" + std::to_string(++started_) + ".log")) {
    std::vector<std::string> args = {KX_SERVER_EXE, "--listen", "127.0.0.1:0", "--db", (folder / "scores.db").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = logPath_.string();
      freopen(log.c_str(), "w", stdout);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port_ == 0 && std::chrono::steady_clock::now() < until && running()) {
      const std::string text = log();
      const std::string listening = "\"event\":\"listening\",\"detail\":\"127.0.0.1:";
      const size_t at = text.find(listening);
      if (at != std::string::npos) port_ = std::stoi(text.substr(at + listening.size()));
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  ~ServerProcess() {
    if (pid_ > 0 && exitStatus_ < 0) kill9();
  }

  int port() const { return port_; }

  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Sends the signal and waits for the end (10 s at most): the exit code, or 128 + the signal that
  // ended it, or -1 when it did not end.
  int stop(int signal = SIGTERM) {
    if (exitStatus_ >= 0) return exitStatus_;
    kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return exitStatus_;
  }

  int kill9() { return stop(SIGKILL); }

 private:
  // False once the process has ended; its exit status is kept then.
  bool running() {
    if (exitStatus_ >= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

  static inline int started_ = 0;
  std::filesystem::path logPath_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exitStatus_ = -1;
};

}  // namespace kx::test
