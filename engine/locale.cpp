#include "engine/locale.h"

namespace kx {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

}  // namespace

std::string cleanLocaleName(const std::string& name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return {};
  // A language of two or three letters, then optional region or script parts.
  size_t letters = 0;
  while (letters < base.size() && isAsciiLetter(base[letters])) ++letters;
  if (letters < 2 || letters > 3) return {};
  for (size_t i = letters; i < base.size(); ++i) {
    char& c = base[i];
    if (c == '-') c = '_';
    const bool separator = c == '_';
    if (!separator && !isAsciiAlnum(c)) return {};
    if (separator && (i + 1 == base.size() || base[i + 1] == '_' || base[i + 1] == '-')) return {};
  }
  return base;
}

std::string languageFromEnvironment(const EnvLookup& env) {
  const std::string list = env("LANGUAGE");
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (std::string lang = cleanLocaleName(list.substr(start, end - start)); !lang.empty()) return lang;
    start = end + 1;
  }
  // The first of these that is set decides, as it does for the C library.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = env(name);
    if (!value.empty()) return cleanLocaleName(value);
  }
  return {};
}

}  // namespace kx
