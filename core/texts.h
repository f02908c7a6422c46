// The text table: every text the screens show, in English and in German, under fixed upper-case
// keys. The start-up picks one table by the device language and keeps it as the global `Texts`.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct TextTable {
  // The text under `key`; an unknown key gives "" and one diagnostic line naming it.
  const std::string& text(std::string_view key) const;
  const std::string& operator[](std::string_view key) const { return text(key); }
  // The four entries (difficulty levels 1 to 4) of `DIFFICULTIES_SHORT` or `DIFFICULTIES`; an
  // unknown key gives an empty list and one diagnostic line.
  const std::vector<std::string>& list(std::string_view key) const;

  // Keys of the single texts and of the lists, sorted.
  std::vector<std::string> keys() const;
  std::vector<std::string> listKeys() const;

  std::string language;  // "en" or "de"
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, std::vector<std::string>, std::less<>> lists;
};

const TextTable& englishTexts();
const TextTable& germanTexts();
// German when `lang` starts with "de" in any letter case, English for everything else ("" too).
const TextTable& textsFor(const std::string& lang);

}  // namespace kx
