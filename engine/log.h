// Diagnostic lines. The app switches them off on platforms that must stay silent.
#pragma once

#include <string>

namespace kx {

void setDiagnosticsEnabled(bool on);
bool diagnosticsEnabled();
// Prints one line to standard error when diagnostics are on; safe from any thread.
void diag(const std::string& line);

}  // namespace kx
