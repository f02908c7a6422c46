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
  // One write, so that a line said on another thread (the sound device's) stays whole.
  const std::string whole = line + '\n';
  std::fputs(whole.c_str(), stderr);
}

}  // namespace kx
