/*
 * Keeps the screen texts in both languages as compile-time rows and turns them into tables that
 * can be searched by key. textsFor chooses a language, and on first use that language's accessor
 * has makeTable copy its rows into two maps, one for single texts and one for the difficulty
 * lists. Lookups return references into those maps instead of copies. A key that is not found is
 * reported through diag and answered with a shared empty value, so a missing text leaves a gap on
 * the screen but does not stop the caller.
 */
#include "core/texts.h"

#include <array>
#include <cctype>
#include <span>

#include "engine/log.h"

namespace kx {
namespace {

// The views point at string literals, which last as long as the program, so the rows own nothing.
// Rows are filled by position: swapping key and text would still compile. A long text may be
// written as several adjacent literals, which the compiler joins without adding a blank, so any
// blank or "|" between the pieces must be typed. The "||" in `INSTRUCTIONS_TXT` is two line breaks
// in a row, which leaves an empty line between paragraphs.
struct TextRow {
  std::string_view key, text;
};

// Level n stands at index n - 1, so level 3 is entries[2], "SKILLED" in English. The array size is
// fixed: a fifth entry does not compile, but a forgotten one does and becomes an empty text at the
// end, so the order and the number of entries have to be kept by hand.
struct ListRow {
  std::string_view key;
  std::array<std::string_view, 4> entries;  // difficulty levels 1 to 4
};

// Both languages list the same keys in the same order, so the two tables read side by side. Trailing
// blanks are part of the texts: callers append a value directly. "|" is a line break, "THERANK" the
// place of the rank number, and each `DIFFICULTIES` entry is the level's name, "|", its description.
// clang-format off

// [SECTION] English

constexpr TextRow kEnglish[] = {
    {"NEWS",                 "NEWS"},
    {"CLOSE",                "CLOSE"},
    {"DATE",                 "DATE"},
    {"PLAYER",               "PLAYER"},
    {"RANK",                 "RANK"},
    {"TOO_SHORT_TXT",        "THE INPUT TEXT IS TOO SHORT. PLEASE ENTER A SUFFICIENT TEXT."},
    {"QUIT_INPUT",           "TAP SCREEN OR ENTER TO QUIT"},
    {"SUBMIT",               "SAVE"},
    {"SCORE_SENT",           "YOUR SCORE WAS SUBMITTED. SEE THE LEADERBOARD IN THE MAIN MENU TO BROWSE THE TOP SCORES."},
    {"CONGRATS",             "CONGRATULATIONS!"},
    {"NO_CONGRATS",          "TRY AGAIN..."},
    {"GOT_RANKING",          "YOUR SCORE EQUALS RANK THERANK ON THE TOP PLAYERS LEADERBOARD! ENTER YOUR NAME BELOW TO LET THE WORLD KNOW ABOUT YOUR ACHIEVEMENT:"},
    {"NO_RANKING",           "OH NO... YOU DID NOT ACHIEVE A TOP RANKING ON THE GLOBAL LEADERBOARD THIS TIME. TRY AGAIN TO STEADILY IMPROVE YOUR SKILLS!"},
    {"RANKING_DISCONNECTED", "YOUR SCORE COULD NOT BE SAVED BECAUSE YOU ARE NOT CONNECTED TO THE INTERNET OR THE SERVER DID NOT RESPONS."},
    {"LOADING_DATA",         "LOADING DATA..."},
    {"OKAY",                 "OKAY"},
    {"RESULTS",              "RESULTS"},
    {"MOVEMENT",             "MOVEMENT:"},
    {"MOVE_ROTATE",          "ROTATE BRICK: TAP SCREEN ONCE"},
    {"MOVE_LEFT_RIGHT",      "MOVE BRICK: TOUCH SCREEN AND DRAG UP, LEFT, RIGHT OR DOWN"},
    {"MOVE_DROP",            "DROP BRICK: SWIPE DOWN QUICKLY"},
    {"MOVE_BUTTONS",         "...OR USE THE CONTROL BUTTONS TO MOVE."},
    {"INSTRUCTIONS",         "QUICK INSTRUCTIONS"},
    {"INSTRUCTIONS_TXT",     "ROTATE AND STEER THE FALLING BRICKS SO THAT THEY FORM COMPLETE ROWS, WHICH ARE THEN REMOVED.||"
                             "REMOVE TWO, THREE OR FOUR ROWS AT ONCE TO EARN A BONUS.||"
                             "EVERY COMPLETED ROW STARTS THE BONUS TIMER (THE DIAL AT THE TOP LEFT). COMPLETE THE NEXT ROW BEFORE IT RUNS OUT TO EARN EXTRA POINTS.||"
                             "TIP: PLAY FAST! THE MORE ROWS YOU CLEAR PER MINUTE, THE MORE POINTS YOU EARN."},
    {"CONTINUE",             "NEXT"},
    {"SETTINGS",             "SETTINGS"},
    {"BRICK_STYLE",          "BRICK DESIGN: "},
    {"ROTATE_CLOCKWISE",     "ROTATE CLOCKWISE: "},
    {"SOUND_FX_VOLUME",      "SOUND FX VOLUME: "},
    {"MUSIC_VOLUME",         "MUSIC VOLUME: "},
    {"SHOW_STATUSBAR",       "SHOW STATUSBAR:"},
    {"YES",                  "YES"},
    {"NO",                   "NO"},
    {"STAGE",                "STAGE"},
    {"SCORE",                "SCORE"},
    {"LINES_PER_MINUTE",     "LINES / MIN"},
    {"STAGE_REACHED",        "STAGE REACHED"},
    {"GAME_DURATION",        "GAME DURATION"},
    {"GAME_OVER",            "GAME OVER"},
    {"LINE_COUNT",           "LINE COUNT"},
    {"TOTAL_SCORE",          "TOTAL SCORE"},
    {"TIME_BONUS",           "BONUS!"},
    {"TIME_BONUSES",         "TIME BONUSES GOT"},
    {"DOUBLES",              "DOUBLE KILLS"},
    {"TRIPLES",              "TRIPLE KILLS"},
    {"QUADROS",              "ULTRA KILLS"},
    {"STAGE_BONUS",          "STAGE BONUS"},
    {"DIFFICULTY",           "DIFFICULTY"},
    {"DIFFICULTY_BONUS",     "DIFFICULTY BONUS"},
    {"QUIT",                 "QUIT"},
    {"QUIT_GAME",            "EXIT THE GAME"},
    {"ASK_QUIT_GAME",        "DO YOU WANT TO QUIT THIS GAME?"},
    {"GAME_PAUSED",          "GAME PAUSED"},
    {"RESUME_GAME",          "RESUME GAME"},
    {"ABORT_GAME",           "ABORT GAME"},
    {"START",                "START"},
    {"NEW_GAME",             "NEW GAME"},
    {"MIN_EFFECTS",          "REDUCED EFFECTS: "},
    {"LEADERBORD",           "TOP PLAYERS"},
    {"MENU",                 "MENU"},
    {"BACK",                 "BACK"},
    {"CONTROLS",             "MOVEMENT BUTTONS "},
    {"LEFT",                 "LEFT"},
    {"RIGHT",                "RIGHT"},
    {"SHOW",                 "SHOW"},
    {"HIDE",                 "HIDE"},
    {"BLOG",                 "THE JUICY BLOG"},
    {"REMOVE_ADS",           "REMOVE ADS"},
    {"NO_INTERNET",          "NOT CONNECTED?"},
    {"NO_INTERNET_TXT",      "IT APPEARS THAT YOU ARE NOT CONNECTED TO THE INTERNET, SO YOU WON'T BE ABLE TO SAVE YOUR HIGHSCORES OR BROWSE THE GLOBAL LEADERBORD. PLEASE ENABLE IT IF YOU WANT TO USE THESE FEATURES."},
    {"AD_REMOVAL",           "AD FREE"},
    {"AD_REMOVAL_TXT",       "WE PUT LOTS OF TIME, HARD WORK AND MANY CUPS OF COFFEE INTO THIS APP, SO WE HOPE YOU ENJOY IT. PLEASE SUPPORT US BY PURCHASING THE AD-FREE PREMIUM VERSION OF THIS APP:"},
};

// The level names stand in both lists and nothing compares them, so renaming a level takes an edit
// in each. The descriptions contain no "|" of their own; another one would add a further break to
// the entry.
constexpr ListRow kEnglishLists[] = {
    {"DIFFICULTIES_SHORT", {"EASY", "MEDIUM", "SKILLED", "HARD"}},
    {"DIFFICULTIES", {
        "EASY|FOR BEGINNERS. SLOW GAME SPEED, DISPLAYS A DROP GUIDE FOR BETTER AIMING AND A BACKGROUND GRID. CLASSIC BRICK SHAPES.",
        "MEDIUM|FOR TRAINED PLAYERS. NO DROP GUIDE, BUT A BACKGROUND GRID IS SHOWN. SLOW GAME SPEED, CLASSIC BRICK SHAPES.",
        "SKILLED|FOR SKILLED PLAYERS. NO DROP GUIDE, NO BACKGROUND GRID. FASTER GAME SPEED, BUT CLASSIC BRICK SHAPES.",
        "HARD|FOR THE BEST. NO DROP GUIDE, NO BACKGROUND GRID. FAST GAME SPEED WITH ADVANCED AND MORE COMPLEX BRICK SHAPES.",
    }},
};

// [SECTION] German

constexpr TextRow kGerman[] = {
    {"NEWS",                 "NEWS"},
    {"CLOSE",                "SCHLIESSEN"},
    {"DATE",                 "DATUM"},
    {"PLAYER",               "SPIELER"},
    {"RANK",                 "RANG"},
    {"TOO_SHORT_TXT",        "DEINE EINGABE IST ZU KURZ. BITTE VERSUCHE ES ERNEUT."},
    {"QUIT_INPUT",           "BILDSCHIRM TIPPEN ODER ENTER ZUM BEENDEN"},
    {"SUBMIT",               "SPEICHERN"},
    {"SCORE_SENT",           "DEIN EINTRAG WURDE GESPEICHERT UND IST NUN IN DER GLOBALEN BESTENLISTE IM MENÜ ZU SEHEN!"},
    {"CONGRATS",             "GLÜCKWUNSCH!"},
    {"NO_CONGRATS",          "KNAPP VORBEI!"},
    {"GOT_RANKING",          "DU HAST DIR RANG THERANK IN DER GLOBALEN BESTENLISTE ERSPIELT! GIB DEINEN NAMEN EIN, UM DEINEN HIGHSCORE ZU SPEICHERN:"},
    {"NO_RANKING",           "DIESMAL HAT ES LEIDER NOCH NICHT FÜR DIE BESTENLISTE GEREICHT. ABER ÜBE WEITER, UM DEINE FÄHIGKEITEN STETIG ZU VERBESSERN!"},
    {"RANKING_DISCONNECTED", "DEIN PUNKTESTAND KONNTE LEIDER NICHT GESPEICHERT WERDEN WEIL KEINE INTERNETVERBINDUNG BESTEHT ODER DER SERVER NICHT REAGIERT."},
    {"LOADING_DATA",         "LADE DATEN..."},
    {"OKAY",                 "OKAY"},
    {"RESULTS",              "ERGEBNIS"},
    {"MOVEMENT",             "STEUERUNG:"},
    {"MOVE_ROTATE",          "STEIN DREHEN: BILDSCHIRM KURZ TIPPEN"},
    {"MOVE_LEFT_RIGHT",      "STEIN BEWEGEN: BILDSCHIRM BERÜHREN UND IN JEWEILIGE RICHTUNG ZIEHEN"},
    {"MOVE_DROP",            "STEIN FALLENLASSEN: SCHNELL NACH UNTEN WISCHEN"},
    {"MOVE_BUTTONS",         "...ODER BENUTZE DIE STEUERBUTTONS AM BILDRAND."},
    {"INSTRUCTIONS",         "BLITZANLEITUNG"},
    {"INSTRUCTIONS_TXT",     "DREHE UND STEUERE DIE FALLENDEN STEINE SO, DASS SIE VOLLE REIHEN BILDEN. VOLLE REIHEN WERDEN ENTFERNT.||"
                             "ZWEI, DREI ODER VIER REIHEN AUF EINMAL BRINGEN EINEN BONUS.||"
                             "JEDE VOLLE REIHE STARTET DEN BONUS-TIMER (DIE ANZEIGE LINKS OBEN). SCHAFFST DU DIE NÄCHSTE REIHE, BEVOR ER ABLÄUFT, GIBT ES EXTRAPUNKTE.||"
                             "TIPP: SPIEL SCHNELL! JE MEHR REIHEN PRO MINUTE, DESTO MEHR PUNKTE."},
    {"CONTINUE",             "WEITER"},
    {"SETTINGS",             "EINSTELLUNGEN"},
    {"BRICK_STYLE",          "STEIN DESIGN: "},
    {"ROTATE_CLOCKWISE",     "DREHEN NACH RECHTS: "},
    {"SOUND_FX_VOLUME",      "LAUTSTÄRKE SOUNDS: "},
    {"MUSIC_VOLUME",         "LAUTSTÄRKE MUSIK: "},
    {"SHOW_STATUSBAR",       "STATUSLEISTE ZEIGEN: "},
    {"YES",                  "JA"},
    {"NO",                   "NEIN"},
    {"STAGE",                "LEVEL"},
    {"SCORE",                "PUNKTE"},
    {"LINES_PER_MINUTE",     "REIHEN / MIN."},
    {"STAGE_REACHED",        "ERREICHTE STUFE"},
    {"GAME_DURATION",        "SPIELDAUER"},
    {"GAME_OVER",            "GAME OVER"},
    {"LINE_COUNT",           "ANZAHL REIHEN"},
    {"TOTAL_SCORE",          "PUNKTE GESAMT"},
    {"TIME_BONUS",           "BONUS!"},
    {"TIME_BONUSES",         "ZEITBONI"},
    {"DOUBLES",              "ZWEIER-KILLS"},
    {"TRIPLES",              "DREIER-KILLS"},
    {"QUADROS",              "ULTRA-KILLS"},
    {"STAGE_BONUS",          "LEVEL-BONUS"},
    {"DIFFICULTY",           "SCHWIERIGKEIT"},
    {"DIFFICULTY_BONUS",     "SCHWIERIG.BONUS"},
    {"QUIT",                 "BEENDEN"},
    {"QUIT_GAME",            "SPIEL VERLASSEN"},
    {"ASK_QUIT_GAME",        "MÖCHTEST DU DAS SPIEL BEENDEN?"},
    {"GAME_PAUSED",          "SPIEL PAUSIERT"},
    {"RESUME_GAME",          "WEITERSPIELEN"},
    {"ABORT_GAME",           "AUFGEBEN"},
    {"START",                "START"},
    {"NEW_GAME",             "NEUES SPIEL"},
    {"MIN_EFFECTS",          "MINIMALE EFFEKTE: "},
    {"LEADERBORD",           "BESTENLISTE"},
    {"MENU",                 "MENÜ"},
    {"BACK",                 "ZURÜCK"},
    {"CONTROLS",             "STEUERBUTTONS "},
    {"LEFT",                 "LINKS"},
    {"RIGHT",                "RECHTS"},
    {"SHOW",                 "ANZEIGEN"},
    {"HIDE",                 "VERBERGEN"},
    {"BLOG",                 "DER INTERESSANTE BLOG"},
    {"REMOVE_ADS",           "WERBUNG ENTFERNEN"},
    {"NO_INTERNET",          "NICHT VERBUNDEN?"},
    {"NO_INTERNET_TXT",      "DU BIST ANSCHEINEND NICHT MIT DEM INTERNET VERBUNDEN. WENN DU DIE GLOBALE BESTENLISTE SEHEN, DEINEN EIGENEN RANG PRÜFEN ODER DEINE ERREICHTEN PUNKTE SPEICHERN WILLST, BENÖTIGT DAS SPIEL EINE INTERNETVERBINDUNG. "},
    {"AD_REMOVAL",           "WERBEFREI"},
    {"AD_REMOVAL_TXT",       "IN DIESEM SPIEL STECKEN SEHR VIEL MÜHE, HARTE ARBEIT UND VIELE TASSEN KAFFEE. UNTERSTÜTZE UNS BITTE, INDEM DU DIE WERBEFREIE VOLLVERSION ERWIRBST:"},
};

// The keys must be spelled exactly as in the English lists, because no code compares the two
// languages. A key that differs here would show up only when a German table is asked for it, as a
// diagnostic and an empty list.
constexpr ListRow kGermanLists[] = {
    {"DIFFICULTIES_SHORT", {"LEICHT", "MITTEL", "FORDERND", "SCHWER"}},
    {"DIFFICULTIES", {
        "LEICHT|FÜR ANFÄNGER. LANGSAME SPIELGESCHWINDIGKEIT, ZEIGT EINE ZIELHILFE UND HINTERGRUNDGITTER AN. KLASSISCHE STEINFORMEN.",
        "MITTEL|FÜR GEÜBTE SPIELER. KEINE ZIELHILFE, ABER MIT HINTERGRUNDGITTER. SPIELGESCHWINDIGKEIT MITTEL. KLASSISCHE STEINFORMEN.",
        "FORDERND|FÜR GESCHICKTE SPIELER. KEINE ZIELHILFE, KEIN HINTERGRUNDGITTER. SCHNELLERE SPIELGESCHWINDIGKEIT, ABER KLASSISCHE STEINFORMEN.",
        "SCHWIERIG|FÜR DIE BESTEN. KEINE ZIELHILFE, KEIN HINTERGRUNDGITTER. SCHNELLE SPIELGESCHWINDIGKEIT MIT KOMPLEXEN STEINFORMEN.",
    }},
};
// clang-format on

// [SECTION] Lookup

const std::string kNoText;
// Returned by reference for an unknown list key. It has no elements, so a caller that indexes by
// difficulty level must be sure of its key or check the size first.
const std::vector<std::string> kNoList;

// Spans let one function take arrays of any length, so rows can be added without changing a count.
// The texts are copied into strings the table owns, and a copied table therefore does not depend
// on the one it came from.
TextTable makeTable(std::string language, std::span<const TextRow> rows, std::span<const ListRow> lists) {
  TextTable table;
  table.language = std::move(language);
  // The emplace inside the condition does the inserting, so it must stay even if the message goes.
  // When the key is already there, it inserts nothing and reports false: of two rows with the same
  // key the first text stays and the second is dropped.
  for (const TextRow& row : rows)
    if (!table.texts.emplace(row.key, row.text).second)
      diag("Texts: the key \"" + std::string(row.key) + "\" is listed twice");
  // The fixed array becomes a vector of four owned strings. A repeated list key also keeps its
  // first row, here without a message.
  for (const ListRow& row : lists)
    table.lists.emplace(row.key, std::vector<std::string>(row.entries.begin(), row.entries.end()));
  return table;
}

}  // namespace

// The map's transparent comparison (std::less<>) lets find take the view directly, without
// building a string for the lookup. The operator[] of the table ends up here too, so unlike that
// of std::map it never inserts a missing key and works on a const table.
const std::string& TextTable::text(std::string_view key) const {
  if (auto it = texts.find(key); it != texts.end()) return it->second;
  diag("Texts: no text for the key \"" + std::string(key) + "\"");
  // Returning "" here would bind the reference to a temporary string that is gone once the
  // function returns; the shared constant outlives the call.
  return kNoText;
}

// The reference stays good as long as the table lives and the entry is not removed. The entry for
// level 2 is at index 1.
const std::vector<std::string>& TextTable::list(std::string_view key) const {
  if (auto it = lists.find(key); it != lists.end()) return it->second;
  diag("Texts: no list for the key \"" + std::string(key) + "\"");
  return kNoList;
}

std::vector<std::string> TextTable::keys() const {
  std::vector<std::string> out;
  // A map is walked in key order, so the result is sorted without a further step, whatever the
  // order of the rows. The keys are copied and stay usable without the table.
  for (const auto& [key, value] : texts) out.push_back(key);
  return out;
}

std::vector<std::string> TextTable::listKeys() const {
  std::vector<std::string> out;
  // The order is that of the map, not of the rows: `DIFFICULTIES` comes before
  // `DIFFICULTIES_SHORT`, because a key that is the beginning of another sorts first.
  for (const auto& [key, value] : lists) out.push_back(key);
  return out;
}

// Built on first use and never changed afterwards.
const TextTable& englishTexts() {
  // A local static is initialised once, even if several threads make the first call together.
  // Messages about repeated keys therefore appear at that first call and not again.
  static const TextTable table = makeTable("en", kEnglish, kEnglishLists);
  return table;
}

const TextTable& germanTexts() {
  // Built separately from the English table, so a run that asks for one language does not pay for
  // the other.
  static const TextTable table = makeTable("de", kGerman, kGermanLists);
  return table;
}

const TextTable& textsFor(const std::string& lang) {
  // The length test comes first so that both indexes lie inside the string: "" and "d" stop there
  // and give English. Only the first two letters count, so "de-AT" and "DE" are both German. The
  // casts matter because tolower is undefined for negative values, which a plain char can hold for
  // letters outside ASCII.
  const bool german = lang.size() >= 2 && std::tolower(static_cast<unsigned char>(lang[0])) == 'd' &&
                      std::tolower(static_cast<unsigned char>(lang[1])) == 'e';
  // Only the chosen accessor is called, and both return a reference, so no table is copied here.
  return german ? germanTexts() : englishTexts();
}

}  // namespace kx
