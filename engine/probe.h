// A synchronous TCP connect probe: can we reach host:port within a total time-out? The game asks it
// whether it is online; it is the one call allowed to hold the frame.
#pragma once

#include <string>

namespace kx {

// Resolves `host` (a DNS name or a numeric IPv4/IPv6 address), connects to `port` and closes the
// connection at once. The time-out covers the lookup and every address tried. True when a connection
// was made; otherwise false and one diagnostic line. Bad arguments (empty host, port outside 1-65535,
// time-out not positive) fail at once.
bool probeConnect(const std::string& host, int port, int timeoutMs);

}  // namespace kx
