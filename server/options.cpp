/*
 * Reads the command line as pairs of flag and value over the defaults in Options, stopping at the
 * first one it cannot use. When a flag is repeated, the last value wins.
 */
#include "server/options.h"

#include "protocol/whole_number.h"

namespace kx::server {

// Expects `error` to come in empty: the last branch relies on that to tell an unknown flag from a
// bad number.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Tested before a value is asked for, since --help takes none. After another flag it is that
    // flag's value: "--db --help" names a database.
    if (flag == "--help") {
      error.clear();
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = flag + ": unknown option or missing value";
      return std::nullopt;
    }
    const std::string value = argv[++i];
    // Gives nothing and sets the error when the value does not parse or is out of range:
    // "--threads 0" yields "--threads: a whole number from 1 to 256".
    const auto number = [&](std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
      const auto n = parseWholeNumber(value, max);
      if (!n || *n < min) error = flag + ": a whole number from " + std::to_string(min) + " to " + std::to_string(max);
      return n && *n >= min ? n : std::nullopt;
    };
    std::optional<std::int64_t> n;
    if (flag == "--listen") {
      o.listen = value;
    } else if (flag == "--db") {
      o.database = value;
    } else if (flag == "--config") {
      o.newsConfig = value;
    } else if (flag == "--pictures") {
      o.pictureFolder = value;
    } else if (flag == "--threads" && (n = number(1, 256))) {
      o.http.threads = static_cast<unsigned>(*n);
    } else if (flag == "--request-timeout" && (n = number(1, 3600))) {
      o.http.requestTimeout = std::chrono::seconds(*n);
    } else if (flag == "--max-connections" && (n = number(1, 100000))) {
      o.http.maxConnections = static_cast<unsigned>(*n);
    } else if (flag == "--max-per-address" && (n = number(1, 100000))) {
      o.http.maxConnectionsPerAddress = static_cast<unsigned>(*n);
    } else if (flag == "--add-burst" && (n = number(1, 1000000))) {
      o.addBurst = static_cast<double>(*n);
    } else if (flag == "--add-refill" && (n = number(1, 86400))) {
      o.addRefillSeconds = static_cast<double>(*n);
    } else {
      // A known flag with a bad number also ends up here, as its condition failed; its error is
      // already set and must be kept.
      if (error.empty()) error = flag + ": unknown option";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace kx::server
