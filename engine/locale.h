// The device's language preference, worked out from locale variables.
#pragma once

#include <functional>
#include <string>

namespace kx {

// Reads one environment variable; empty when it is unset or empty.
using EnvLookup = std::function<std::string(const std::string& name)>;

// The preferred language in gettext's order: the first usable entry of the colon list in LANGUAGE,
// else the first of LC_ALL, LC_MESSAGES and LANG that is set. Codeset and modifier are dropped
// ("de_DE.UTF-8@euro" gives "de_DE"). "C" and "POSIX" mean no preference: the result is empty.
std::string languageFromEnvironment(const EnvLookup& env);

// One locale name without codeset and modifier, or empty when it names no language
// ("C", "POSIX", garbage).
std::string cleanLocaleName(const std::string& name);

}  // namespace kx
