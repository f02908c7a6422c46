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

// Host and port of an http(s) address ("http://h:p/..." gives h and p; port 80 or 443 when none is
// given; "[::1]:8080" for IPv6). False for anything else, a user part included.
bool splitHostPort(const std::string& address, std::string& host, int& port);

}  // namespace kx
