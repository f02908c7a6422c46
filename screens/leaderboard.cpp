// The leaderboard window `WIN_HSCORE`: the list of the best players as the server sends it (a
// loading row while the request is out), and the modal `WIN_DETAILS` with the statistics of one
// entry. The rows' texts are the title's (ScoreListData); the list only moves them between its rows.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/network.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "screens/menu_window.h"
#include "screens/title.h"
#include "toolkit/custom_list.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// Stands in for a value that is missing or malformed, in the list and in the details alike.
constexpr const char* kDash = "-";
constexpr double kRowMiddle = 20;  // half of a row's 40 units

// A row text in Font1 at 4 % of the height, drawn at double size and halved, centred vertically.
TextPtr rowText(const GroupPtr& row, const std::string& caption, double x, double y, double anchorX, Color color) {
  TextStyle style;
  style.font = Font1;
  style.size = 4 * vh;
  style.color = color;
  auto text = newText(row, caption, x, y, style);
  // With anchorX 0 the text starts at x, with 1 it ends there; the ranks and names use 0, the
  // scores 1.
  text->anchorX = anchorX;
  text->xScale = text->yScale = 0.5;
  return text;
}

bool isWholeNumber(std::string_view s) {
  // The loop below would accept an empty text, so it is refused here. A sign, a point or a blank
  // fails too: "-5" and "1.5" are no whole numbers.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "MM:SS", minutes of two digits or more.
bool isDuration(std::string_view s) {
  // "03:25" and "123:45" pass; "3:25" has its colon too early and "12:5" too few characters after
  // it. The length test also keeps the second substr inside the text.
  const size_t colon = s.find(':');
  return colon != std::string_view::npos && colon >= 2 && isWholeNumber(s.substr(0, colon)) &&
         s.size() - colon == 3 && isWholeNumber(s.substr(colon + 1));
}

// separateThousands gets nothing but digits; an empty or odd score turns into the dash.
std::string scoreText(const std::string& score) { return isWholeNumber(score) ? separateThousands(score) : kDash; }

}  // namespace

// The seven values of a statistics text as the details show them: what is there and of the right
// form, a dash for each value missing or malformed; values past the seventh are not shown.
std::vector<std::string> detailValues(const std::string& data) {
  // A text that yields no parts gives an empty list here, and so seven dashes in the end.
  std::vector<std::string> values = explode("|", data).value_or(std::vector<std::string>{});
  // Padding adds empty strings, which fail both checks below. "03:25|40|x" thus becomes "03:25",
  // "40" and five dashes, and callers may index 0 to 6 unchecked.
  values.resize(7);
  for (size_t i = 0; i < values.size(); ++i) {
    const bool ok = i == 0 ? isDuration(values[i]) : isWholeNumber(values[i]);
    if (!ok) values[i] = kDash;
  }
  return values;
}

// [SECTION] Building

void TitleScreen::buildLeaderboardWindow() {
  PropsPtr p = appWindowProps(GrpScreen, "WIN_HSCORE", menuText("LEADERBORD"));
  p->set("y", "center");
  p->set("width", "90%");
  p->set("height", 0.8 * deviceH);
  p->set("closeButton", true);
  p->set("onClose", Handler([this](const WidgetEvent&) {
    playSound("PRESS");
    stepBack("WIN_HSCORE");
  }));
  // Without the window neither the list nor the button is made, and fillScoreList later returns
  // early because it finds no list.
  if (!GUI->NewWindow(p)) return;

  // An empty list to begin with. fillScoreList puts a new one in its place, so the onSelect
  // handler reads the member at the time of the tap and does not keep this first list.
  ScoreListData = makeList();
  GUI->NewCustomList(makeProps({{"name", "LST_SCORES"},
                                {"parentGroup", "WIN_HSCORE"},
                                {"theme", "theme_1"},
                                {"x", "center"},
                                {"y", "auto"},
                                {"width", "100%"},
                                {"height", "90%"},
                                {"list", ScoreListData},
                                {"allowDelete", false},
                                {"scrollbar", "onScroll"},
                                {"scrollbarColor", Value::List{0.25, 0.05, 0.0}},
                                {"scrollbarAlpha", 0},
                                {"onSelect", Handler([this](const WidgetEvent& e) {
                                   // The loading row and a board of one entry open nothing.
                                   if (listItems(ScoreListData).size() > 1) showScoreDetails(e.selectedIndex);
                                 })}}));
  GUI->NewButton(makeProps({{"name", "BUT_HSCOREBACK"},
                            {"parentGroup", "WIN_HSCORE"},
                            {"theme", "theme_1"},
                            {"x", "center"},
                            {"y", "auto"},
                            {"width", "95%"},
                            {"caption", menuText("BACK")},
                            {"textAlign", "center"},
                            {"topMargin", vh},
                            {"onRelease", Handler([this](const WidgetEvent&) { stepBack("WIN_HSCORE"); })}}));

  if (auto window = appWindow("WIN_HSCORE")) {
    window->layout(true);
    window->show(false);
  }
}

// [SECTION] The list

void TitleScreen::fillScoreList(const std::vector<LeaderboardEntry>* entries) {
  // Without entries this shows the loading row and sends the request; the reply hook set in
  // create() calls again with the entries, and that call sends nothing. No toolkit, no widget or a
  // widget of another type all give null here.
  const auto list = std::dynamic_pointer_cast<CustomList>(GUI ? GUI->GetHandle("LST_SCORES") : nullptr);
  if (!list) return;  // the title has no leaderboard window: nothing to fill
  // Must come before ScoreListData is replaced: the old rows' groups are reached through it, and
  // would otherwise stay undeleted.
  clearScoreList();

  // One percent of the list's width. At a width of 600, u is 6, names start at 228 and scores end
  // at 204.
  const double u = list->Shape.W() / 100;
  const double nameX = 38 * u;
  const Color grey{0.2f, 0.2f, 0.2f, 0.5f};
  Value::List rows;
  if (!entries) {
    sendData(BestPlayersRequest{});
    auto row = newGroup();
    row->isVisible = false;
    rowText(row, menuText("LOADING_DATA"), 0, kRowMiddle, 0, grey);
    rows.push_back(makeProps({{"content", row}, {"iconL", 19}}));
  } else {
    int index = 0;
    for (const LeaderboardEntry& entry : *entries) {
      // Ranks count from 1 in the order of the entries; nothing is sorted here.
      ++index;
      auto row = newGroup();
      row->isVisible = false;
      rowText(row, std::to_string(index) + ".", 0, kRowMiddle, 0, grey);
      // Scores line up on their right edge.
      rowText(row, scoreText(entry.score), nameX - 4 * u, kRowMiddle, 1, {0.2f, 0.2f, 0.2f, 1});
      // The name's shadow: half-transparent black, 2 units right and down, made first so that the
      // white name lies over it.
      rowText(row, entry.name, nameX + 2, kRowMiddle + 2, 0, {0, 0, 0, 0.5f});
      rowText(row, entry.name, nameX, kRowMiddle, 0, {1, 1, 1, 1});
      // The record keeps the entry's raw texts, not the formatted ones, because showScoreDetails
      // checks and formats them itself.
      rows.push_back(makeProps({{"content", row},
                                {"index", index},
                                {"score", entry.score},
                                {"stage", entry.stage},
                                {"name", entry.name},
                                {"difficulty", entry.difficulty},
                                {"data", entry.data},
                                {"date", entry.date}}));
    }
  }
  // The member and the widget get the same list, so the index of a selected row fits the rows that
  // showScoreDetails looks up.
  ScoreListData = makeList(std::move(rows));
  list->setList(ScoreListData);
}

// Deletes the display groups of the rows but leaves the records in the list; fillScoreList then
// replaces that list and cleanUp drops it.
void TitleScreen::clearScoreList() {
  if (ScoreListData) {
    const Value::List& rows = listItems(ScoreListData);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const PropsPtr row = it->asRecord();
      if (!row) continue;
      // The group goes first, as the record is the way to it; erasing the key then leaves no
      // handle to a deleted group.
      delGroup(std::dynamic_pointer_cast<Group>(row->operator[]("content").asDisplay()));
      row->erase("content");
    }
  }
  // The widget holds no list until the next setList, so a rebuilt list is never taken for the same.
  if (GUI && GUI->GetHandle("LST_SCORES")) GUI->Set("LST_SCORES", "list", Value());
}

// [SECTION] Details

void TitleScreen::showScoreDetails(int index) {
  const Value::List& rows = listItems(ScoreListData);
  // The index counts from 1, so 3 means rows[2]; 0 and anything past the last row open nothing.
  if (!GUI || index < 1 || index > int(rows.size())) return;
  const PropsPtr row = rows[size_t(index - 1)].asRecord();
  // An open details window blocks a second one of the same name.
  if (!row || GUI->GetHandle("WIN_DETAILS")) return;

  const std::vector<std::string> stats = detailValues(row->text("data"));
  const std::string& difficulty = row->text("difficulty");
  std::string level = kDash;
  if (Texts && isWholeNumber(difficulty)) {
    const std::vector<std::string>& names = Texts->list("DIFFICULTIES_SHORT");
    // Two digits at most reach stoi, so a long run of digits cannot throw. "3" picks names[2];
    // "0", "007" and a number beyond the list leave the dash.
    const size_t n = difficulty.size() <= 2 ? size_t(std::stoi(difficulty)) : 0;
    if (n >= 1 && n <= names.size()) level = names[n - 1];
  }
  // Name and date are free text, so only an empty one becomes a dash.
  auto orDash = [](const std::string& v) { return v.empty() ? std::string(kDash) : v; };
  // The order on screen, which is not that of the statistics text: stats[5] stands right after
  // stats[1].
  const std::pair<const char*, std::string> lines[] = {
      {"PLAYER", orDash(row->text("name"))},
      {"GAME_DURATION", stats[0]},
      {"DATE", orDash(row->text("date"))},
      {"SCORE", scoreText(row->text("score"))},
      {"STAGE", isWholeNumber(row->text("stage")) ? row->text("stage") : kDash},
      {"DIFFICULTY", level},
      {"LINE_COUNT", stats[1]},
      {"LINES_PER_MINUTE", stats[5]},
      {"DOUBLES", stats[2]},
      {"TRIPLES", stats[3]},
      {"QUADROS", stats[4]},
      {"TIME_BONUSES", stats[6]},
  };
  std::string labels, values;
  for (const auto& [key, value] : lines) {
    // The label text decides for both strings. After the first pass it holds at least a colon,
    // even if the text table is missing, so labels and values get their separators together and
    // stay paired.
    if (!labels.empty()) {
      labels += "|";
      values += "|";
    }
    labels += menuText(key) + ":";
    values += value;
  }
  values += " ";

  PropsPtr p = appWindowProps(nullptr, "WIN_DETAILS", menuText("RANK") + " " + std::to_string(index));
  p->erase("parentGroup");  // above the whole screen
  p->set("y", "center");
  p->set("width", "95%");
  p->set("height", "auto");
  p->set("closeButton", true);
  p->set("modal", true);
  p->set("onClose", Handler([this](const WidgetEvent&) {
    playSound("PRESS");
    closeScoreDetails();
  }));
  if (!GUI->NewWindow(p)) return;

  // The border is made before the texts that join its group, hence the second fitting at the end.
  insetTextBorder("WIN_DETAILS", "BRD_DETAILS", "GRP_DETAILS");
  const std::pair<const char*, const char*> columns[] = {{"TXT_DETAILS1", "0%"}, {"TXT_DETAILS2", "50%"}};
  // Labels go left and values right, with equal width and font size so that their lines stay
  // level. The string_view makes the name test compare characters, not pointers.
  for (const auto& [name, x] : columns) {
    GUI->NewText(makeProps({{"name", name},
                            {"parentGroup", "WIN_DETAILS"},
                            {"theme", "theme_1"},
                            {"group", "GRP_DETAILS"},
                            {"x", x},
                            {"y", 0},
                            {"width", "50%"},
                            {"fontSize", 3.3 * vw},
                            {"textAlign", "left"},
                            {"textColor", Value::List{0.3, 0.15, 0.0}},
                            {"caption", name == std::string_view("TXT_DETAILS1") ? labels : values}}));
  }
  GUI->NewButton(makeProps({{"name", "BUT_DETAILSCLOSE"},
                            {"parentGroup", "WIN_DETAILS"},
                            {"theme", "theme_1"},
                            {"x", "center"},
                            {"y", "auto"},
                            {"width", "95%"},
                            {"caption", menuText("CLOSE")},
                            {"textAlign", "center"},
                            {"topMargin", vh},
                            {"onRelease", Handler([this](const WidgetEvent&) { closeScoreDetails(); })}}));

  if (auto window = appWindow("WIN_DETAILS")) {
    // The first layout places the texts, the border then fits itself around them, and the second
    // layout adapts the window and the button to the border's new size.
    window->layout(true);
    if (WidgetPtr border = GUI->GetHandle("BRD_DETAILS")) border->_update();
    window->layout(true);
  }
}

// Returns true only if a details window was there to close. It is looked up by name each time, so
// no handle can outlive the window.
bool TitleScreen::closeScoreDetails() {
  const WidgetPtr details = GUI ? GUI->GetHandle("WIN_DETAILS") : nullptr;
  if (!details) return false;
  details->destroy();
  return true;
}

}  // namespace kx
