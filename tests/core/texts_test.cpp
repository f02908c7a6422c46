/*
 * Holds the English and German text tables to the forms their readers depend on: equal keys, a bar
 * between a level's name and its description, one rank placeholder, and a small upper-case
 * character set. The checks of form walk both tables through one array of pointers, while exact
 * strings and byte sequences pin the content itself. Helpers flatten a table into named entries,
 * decode UTF-8 strictly, and capture what a lookup prints to stderr. The last tests cover lookup:
 * which table a language code selects, and that a missing key yields an empty result plus a
 * diagnostic.
 */
#include "core/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"

namespace kx {
namespace {

// A table added here comes under the list, placeholder, paragraph and character checks; the key
// comparison and the exact texts name their tables themselves.
const TextTable* const kLanguages[] = {&englishTexts(), &germanTexts()};

// Every text and list entry of a table, with a name for failure messages.
std::vector<std::pair<std::string, std::string>> allTexts(const TextTable& t) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& key : t.keys()) out.emplace_back(key, t.text(key));
  for (const auto& key : t.listKeys())
    for (size_t i = 0; i < t.list(key).size(); ++i)
      out.emplace_back(key + "[" + std::to_string(i) + "]", t.list(key)[i]);
  return out;
}

// The code points of `s`, or nothing when it is not valid UTF-8 (overlong forms and surrogates too).
std::optional<std::vector<char32_t>> decodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The number of bytes that follow the lead byte. A continuation byte in lead position (0x80 to
    // 0xBF) and values from 0xF8 upwards match no row and give -1.
    const int n = b < 0x80             ? 0
                  : (b & 0xE0) == 0xC0 ? 1
                  : (b & 0xF0) == 0xE0 ? 2
                  : (b & 0xF8) == 0xF0 ? 3
                                       : -1;
    // The sign is tested first because adding -1 to the unsigned index would wrap. A lone C3 has i
    // = 0, n = 1 and size 1, so it is refused before the loop looks for a byte that is not there.
    if (n < 0 || i + n >= s.size()) return std::nullopt;
    // A lead byte keeps 5, 4 or 3 payload bits for n = 1, 2, 3. For Ä, C3 & 1F gives 3, and the
    // byte 84 then makes 3 << 6 | 4 = C4.
    char32_t cp = n == 0 ? b : b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length. C0 80 decodes to 0, which is under 0x80, so
    // this two-byte spelling is refused.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

// What `call` printed as diagnostics.
std::string diagOf(const std::function<void()>& call) {
  // The switch is put back to what it was, so that later tests see their own setting. googletest
  // allows one stderr capture at a time, so `call` must not start another.
  const bool was = diagnosticsEnabled();
  setDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  call();
  std::string said = testing::internal::GetCapturedStderr();
  setDiagnosticsEnabled(was);
  return said;
}

TEST(TextTable, BothLanguagesHaveTheSameKeys) {
  const TextTable& en = englishTexts();
  const TextTable& de = germanTexts();
  EXPECT_EQ(en.keys(), de.keys());
  EXPECT_EQ(en.listKeys(), de.listKeys());
  EXPECT_EQ(en.listKeys(), (std::vector<std::string>{"DIFFICULTIES", "DIFFICULTIES_SHORT"}));
  // A few keys every screen relies on, spelled as the screens spell them.
  for (const char* key : {"LEADERBORD", "INSTRUCTIONS_TXT", "GOT_RANKING", "AD_REMOVAL_TXT", "OKAY"})
    EXPECT_TRUE(en.texts.contains(key)) << key;
  EXPECT_FALSE(en.texts.contains("DIFFICULTIES")) << "lists are not single texts";
}

TEST(TextTable, ListsHoldOneEntryPerDifficulty) {
  for (const TextTable* t : kLanguages) {
    SCOPED_TRACE(t->language);
    const auto& shortNames = t->list("DIFFICULTIES_SHORT");
    const auto& levels = t->list("DIFFICULTIES");
    ASSERT_EQ(shortNames.size(), 4u);
    ASSERT_EQ(levels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const size_t bar = levels[i].find('|');
      ASSERT_NE(bar, std::string::npos) << levels[i];
      EXPECT_GT(bar, 0u) << "a level needs a name: " << levels[i];
      EXPECT_LT(bar + 1, levels[i].size()) << "a level needs a description: " << levels[i];
      // The window's name and the details' short name agree, except German level 4.
      if (t->language == "de" && i == 3) continue;
      EXPECT_EQ(levels[i].substr(0, bar), shortNames[i]);
    }
  }
  // The bar is part of the compared prefix (9 letters and the bar make 10), which proves that the
  // name ends there.
  EXPECT_EQ(germanTexts().list("DIFFICULTIES")[3].substr(0, 10), "SCHWIERIG|");
  EXPECT_EQ(germanTexts().list("DIFFICULTIES_SHORT")[3], "SCHWER");
  EXPECT_EQ(englishTexts().list("DIFFICULTIES")[3].substr(0, 5), "HARD|");
  EXPECT_EQ(englishTexts().list("DIFFICULTIES_SHORT")[3], "HARD");
}

TEST(TextTable, RankingTextHoldsThePlaceholderOnce) {
  for (const TextTable* t : kLanguages) {
    const std::string& s = t->text("GOT_RANKING");
    const size_t at = s.find("THERANK");
    // Fatal, because npos + 1 wraps to 0 and the search below would then start over from the
    // beginning.
    ASSERT_NE(at, std::string::npos) << t->language;
    EXPECT_EQ(s.find("THERANK", at + 1), std::string::npos) << t->language;
  }
}

TEST(TextTable, QuickRulesAreFourParagraphs) {
  for (const TextTable* t : kLanguages) {
    const std::string& s = t->text("INSTRUCTIONS_TXT");
    int breaks = 0;
    // Stepping by 2 keeps separators from overlapping, so a run of three bars counts once; such
    // runs are refused separately below. Three separators part four paragraphs.
    for (size_t at = s.find("||"); at != std::string::npos; at = s.find("||", at + 2)) ++breaks;
    EXPECT_EQ(breaks, 3) << t->language;
    EXPECT_EQ(s.find("|||"), std::string::npos) << t->language;
    EXPECT_NE(s.front(), '|');
    EXPECT_NE(s.back(), '|');
  }
}

// Only capitals, digits, punctuation and the German umlauts: the screens show texts as they stand.
TEST(TextTable, EveryTextIsUpperCaseUtf8) {
  for (const TextTable* t : kLanguages) {
    for (const auto& [name, text] : allTexts(*t)) {
      SCOPED_TRACE(t->language + " " + name);
      EXPECT_FALSE(text.empty());
      const auto cps = decodeUtf8(text);
      ASSERT_TRUE(cps.has_value()) << "not UTF-8: " << text;
      for (char32_t c : *cps) {
        const bool ascii = c >= 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z');
        const bool umlaut = c == U'Ä' || c == U'Ö' || c == U'Ü';
        EXPECT_TRUE(ascii || umlaut) << "character U+" << std::hex << unsigned(c) << " in " << text;
      }
    }
  }
}

TEST(TextTable, UmlautsSurviveAsUtf8) {
  // "MENÜ" as bytes: a table saved in another encoding would fail here.
  EXPECT_EQ(germanTexts().text("MENU"), "MEN\xC3\x9C");
  EXPECT_EQ(decodeUtf8("\xC3"), std::nullopt);
  EXPECT_EQ(decodeUtf8("\xC0\x80"), std::nullopt);
  EXPECT_EQ(decodeUtf8("A\xC3\x84"), (std::vector<char32_t>{U'A', U'Ä'}));
}

// Comparison is byte for byte, so trailing spaces and unusual spellings are part of the expected
// value: the German SHOW_STATUSBAR ends in a space, the English one does not.
TEST(TextTable, ExactTexts) {
  struct Case {
    const TextTable& table;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {englishTexts(), "BRICK_STYLE", "BRICK DESIGN: "},
      {germanTexts(), "BRICK_STYLE", "STEIN DESIGN: "},
      {englishTexts(), "SHOW_STATUSBAR", "SHOW STATUSBAR:"},
      {germanTexts(), "SHOW_STATUSBAR", "STATUSLEISTE ZEIGEN: "},
      {englishTexts(), "CONTROLS", "MOVEMENT BUTTONS "},
      {germanTexts(), "CONTROLS", "STEUERBUTTONS "},
      {germanTexts(), "SOUND_FX_VOLUME", "LAUTSTÄRKE SOUNDS: "},
      {englishTexts(), "LEADERBORD", "TOP PLAYERS"},
      {germanTexts(), "CLOSE", "SCHLIESSEN"},
      {germanTexts(), "DIFFICULTY_BONUS", "SCHWIERIG.BONUS"},
      {germanTexts(), "LINES_PER_MINUTE", "REIHEN / MIN."},
      {englishTexts(), "NO_CONGRATS", "TRY AGAIN..."},
      {germanTexts(), "STAGE", "LEVEL"},
      {germanTexts(), "ASK_QUIT_GAME", "MÖCHTEST DU DAS SPIEL BEENDEN?"},
      {englishTexts(), "RANKING_DISCONNECTED",
       "YOUR SCORE COULD NOT BE SAVED BECAUSE YOU ARE NOT CONNECTED TO THE INTERNET OR THE SERVER DID NOT "
       "RESPONS."},
      {germanTexts(), "NO_INTERNET_TXT",
       "DU BIST ANSCHEINEND NICHT MIT DEM INTERNET VERBUNDEN. WENN DU DIE GLOBALE BESTENLISTE SEHEN, DEINEN "
       "EIGENEN RANG PRÜFEN ODER DEINE ERREICHTEN PUNKTE SPEICHERN WILLST, BENÖTIGT DAS SPIEL EINE "
       "INTERNETVERBINDUNG. "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table.text(c.key), c.expected) << c.table.language << " " << c.key;
  EXPECT_EQ(englishTexts().list("DIFFICULTIES")[0],
            "EASY|FOR BEGINNERS. SLOW GAME SPEED, DISPLAYS A DROP GUIDE FOR BETTER AIMING AND A BACKGROUND "
            "GRID. CLASSIC BRICK SHAPES.");
  EXPECT_EQ(germanTexts().list("DIFFICULTIES_SHORT"),
            (std::vector<std::string>{"LEICHT", "MITTEL", "FORDERND", "SCHWER"}));
}

TEST(TextTable, LanguageChoice) {
  struct Case {
    const char* lang;
    const char* chosen;
  };
  // The first two letters decide, in either case: de_AT gives German, while d is too short and ed
  // has them in the wrong order. What is not German falls back to English.
  const Case cases[] = {{"de", "de"}, {"DE", "de"}, {"De", "de"}, {"de_AT", "de"}, {"en", "en"},
                        {"", "en"},   {"d", "en"},  {"fr", "en"}, {"ed", "en"}};
  for (const Case& c : cases) EXPECT_EQ(textsFor(c.lang).language, c.chosen) << '"' << c.lang << '"';
  // Comparing addresses shows that the shared table itself is returned, not a copy with equal
  // contents.
  EXPECT_EQ(&textsFor("de"), &germanTexts());
  EXPECT_EQ(&textsFor("xx"), &englishTexts());
}

TEST(TextTable, UnknownKeysGiveNothingAndSaySo) {
  const TextTable& t = englishTexts();
  EXPECT_EQ(t["NEW_GAME"], "NEW GAME");
  // Both spellings must return the same stored string by reference.
  EXPECT_EQ(&t["NEW_GAME"], &t.text("NEW_GAME"));

  std::string said = diagOf([&] { EXPECT_EQ(t.text("NO_SUCH_KEY"), ""); });
  EXPECT_NE(said.find("NO_SUCH_KEY"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // A list is not a text, and a text is not a list.
  said = diagOf([&] { EXPECT_EQ(t["DIFFICULTIES"], ""); });
  EXPECT_NE(said.find("DIFFICULTIES"), std::string::npos) << said;
  said = diagOf([&] { EXPECT_TRUE(t.list("NEW_GAME").empty()); });
  EXPECT_NE(said.find("NEW_GAME"), std::string::npos) << said;

  // Diagnostics are on inside diagOf, so silence here means that a good key reports nothing.
  EXPECT_TRUE(diagOf([&] { (void)t.text("START"); }).empty());
}

}  // namespace
}  // namespace kx
