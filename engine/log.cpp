#include "engine/log.h"

#include <atomic>
#include <cstdio>

namespace kx {

namespace {
std::atomic<bool> enabled{true};
}

void setDiagnosticsEnabled(bool on) { enabled = on; }
bool diagnosticsEnabled() { return enabled; }

void diag(const std::string& line) {
  if (!enabled) return;
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace kx
