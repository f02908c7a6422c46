/*
 * Builds a JSON snapshot of a running program, with game values, widgets, engine counters,
 * recorded sounds and the whole display tree. `dumpState` is the entry point; it calls one helper
 * per area, and `dumpObject` recurses through the groups. The helpers only read and copy values
 * out, so the result stays valid when the game moves on. `nlohmann::json` keeps object keys
 * sorted, so the order of the assignments does not show in the output.
 */
#include "tools/sim/dump.h"

#include "core/globals.h"
#include "core/loader.h"
#include "core/sounds.h"
#include "game/game.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"
#include "tools/sim/widgets.h"

namespace kx::sim {

// Name, scale and rotation are left out at their defaults, which keeps large trees short: a reader
// must take a missing `xScale` as 1. Both scales appear as soon as one differs. The casts below
// rely on `kind()` matching the real class.
nlohmann::json dumpObject(const DisplayObject& obj) {
  nlohmann::json j;
  j["kind"] = DisplayObject::kindName(obj.kind());
  if (!obj.name.empty()) j["name"] = obj.name;
  j["x"] = obj.x;
  j["y"] = obj.y;
  j["width"] = obj.width();
  j["height"] = obj.height();
  j["isVisible"] = obj.isVisible;
  j["alpha"] = obj.alpha;
  if (obj.xScale != 1 || obj.yScale != 1) {
    j["xScale"] = obj.xScale;
    j["yScale"] = obj.yScale;
  }
  if (obj.rotation != 0) j["rotation"] = obj.rotation;
  if (obj.kind() == DisplayObject::Kind::text) j["text"] = static_cast<const Text&>(obj).text();
  if (obj.kind() == DisplayObject::Kind::group) {
    // Set to an array before the loop, so an empty group shows `[]` and can be told from an object
    // that cannot have children.
    auto& kids = j["children"] = nlohmann::json::array();
    for (const auto& c : static_cast<const Group&>(obj).children()) kids.push_back(dumpObject(*c));
  }
  return j;
}

namespace {

nlohmann::json dumpOptions(const OptionsRecord& o) {
  nlohmann::json j = {{"lastNewsID", o.lastNewsID},     {"brickStyle", o.brickStyle},
                      {"minFX", o.minFX},               {"rotateCW", o.rotateCW},
                      {"showControls", o.showControls}, {"controlsLeft", o.controlsLeft},
                      {"fxVolume", o.fxVolume},         {"musicVolume", o.musicVolume},
                      {"difficulty", o.difficulty},     {"hideInstructions", o.hideInstructions},
                      {"showBar", o.showBar},           {"forceCustomAds", o.forceCustomAds}};
  // These three keys exist only when the option is set, unlike the optional values elsewhere that
  // are written as null.
  if (o.adClickURL) j["adClickURL"] = *o.adClickURL;
  if (o.bannerImg) j["bannerImg"] = *o.bannerImg;
  if (o.interstitialImg) j["interstitialImg"] = *o.interstitialImg;
  return j;
}

// A braced list whose entries are all pairs starting with a string becomes a JSON object, so an
// entry of another shape would turn the whole result into an array. `Title` may be null, in which
// case `newsIcon` is false.
nlohmann::json dumpGlobals() {
  return {{"VERSION", VERSION},
          {"asv", asv},
          {"platform", platform},
          {"Font1", Font1},
          {"Font2", Font2},
          {"lang", lang},
          {"deviceW", deviceW},
          {"deviceH", deviceH},
          {"left", left},
          {"top", top},
          {"right", right},
          {"bottom", bottom},
          {"vw", vw},
          {"vh", vh},
          {"centerX", centerX},
          {"centerY", centerY},
          {"isHD", isHD},
          {"winAlpha", winAlpha},
          {"GUIScale", GUIScale},
          {"cols", cols},
          {"rows", rows},
          {"squareW", squareW},
          {"muted", muted},
          {"isOnline", isOnline},
          // The news item this run received (null: none newer than the one read), and its icon.
          {"gotNews", gotNews ? nlohmann::json(*gotNews) : nlohmann::json(nullptr)},
          {"newsIcon", Title && Title->GrpNews != nullptr},
          {"moveDownInterval", moveDownInterval},
          {"linesToGet", linesToGet},
          {"linesToRemove", linesToRemove},
          {"lineBonusTime", lineBonusTime},
          {"useAdvancedBricks", useAdvancedBricks},
          {"showGhost", showGhost},
          {"showGrid", showGrid},
          {"atlasesLoaded", Sheet1Tex != nullptr && Sheet2Tex != nullptr}};
}

// Three plain numbers make a JSON array, [r, g, b].
nlohmann::json dumpColor(const Color& c) { return {c.r, c.g, c.b}; }

nlohmann::json dumpGame(const GameScreen& g) {
  nlohmann::json j = {{"gameState", g.gameState},
                      {"keyDown", g.keyDown},
                      {"paused", g.paused},
                      {"level", g.level},
                      {"score", g.score},
                      {"lines", g.lines},
                      {"linesTotal", g.linesTotal},
                      {"bonusTotal", g.bonusTotal},
                      {"doublesTotal", g.doublesTotal},
                      {"triplesTotal", g.triplesTotal},
                      {"quadrosTotal", g.quadrosTotal},
                      // After a game: the next result row to reveal and the server's rank (0: none).
                      {"currScore", g.currScore},
                      {"rank", g.rank},
                      {"nextBrickType", g.nextBrickType},
                      {"bricksToUse", g.bricksToUse},
                      {"bgNum", g.bgNum},
                      {"currMoveDownInterval", g.currMoveDownInterval},
                      {"lastMoveDown", g.lastMoveDown},
                      {"lastLineTime", g.lastLineTime},
                      {"gameStart", g.gameStart},
                      {"currTrack", g.currTrack},
                      {"awaitingLineShift", g.awaitingLineShift},
                      {"autoRemoveCnt", g.autoRemoveCnt},
                      {"ufo", g.GrpUfo != nullptr},
                      {"gameX", g.gameX},
                      {"gameY", g.gameY},
                      {"brickSeed", g.brickSeed}};
  // The key is written either way, so a script can test for null when no brick is in play.
  if (g.Brick) {
    const BrickRecord& b = *g.Brick;
    j["Brick"] = {{"typ", b.typ}, {"c", b.c}, {"r", b.r}, {"cs", b.cs}, {"rs", b.rs}, {"rot", b.rot},
                  {"pieces", b.pieces}, {"color", dumpColor(b.color)}};
  } else {
    j["Brick"] = nullptr;
  }
  // The grid as rows of text ("." empty, "#" filled) and the colour of every filled cell.
  auto& grid = j["grid"] = nlohmann::json::array();
  // Adding this key leaves `grid` valid, because `nlohmann::json` stores objects in a `std::map`,
  // which does not move its elements.
  auto& colors = j["gridColors"] = nlohmann::json::object();
  // Before the map is built both `grid` and `gridColors` stay empty; afterwards there is one
  // string for each of the `rows`.
  if (!g.Map.empty()) {
    for (int r = 0; r < rows; ++r) {
      std::string line;
      // `Map` is indexed column first, while the output runs row by row. The size checks allow for
      // a map still being filled: missing columns shorten the line, and a cell beyond the end of a
      // short column counts as empty.
      for (int c = 0; c < cols && c < int(g.Map.size()); ++c) {
        const auto& cell = r < int(g.Map[c].size()) ? g.Map[c][r] : nullptr;
        const bool filled = cell && cell->filled;
        line += filled ? '#' : '.';
        // The key is column, then row, so "3,17" is column 3 of the string `grid[17]`.
        if (filled) colors[std::to_string(c) + "," + std::to_string(r)] = dumpColor(cell->getColor());
      }
      grid.push_back(line);
    }
  }
  return j;
}

// Keeps an unset coordinate (null) apart from a real 0.
nlohmann::json dumpOptional(const std::optional<double>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

nlohmann::json dumpWidget(const Widget& w, const DisplayObject& stage) {
  // `isVisible` is the widget's own flag, while `visible` is true only if `whyHidden` finds no
  // reason, so the two can differ. `valid()` is tested before `Props` is used; an invalid widget
  // reports `enabled` false and an empty caption.
  return {{"kind", widgetKindName(w.typ)},
          {"typ", w.typ},
          {"x", dumpOptional(w.Shape.x)},
          {"y", dumpOptional(w.Shape.y)},
          {"w", dumpOptional(w.Shape.w)},
          {"h", dumpOptional(w.Shape.h)},
          {"isVisible", w.isVisible},
          // Shown on the stage with every group holding it.
          {"visible", whyHidden(w, stage).empty()},
          {"alpha", w.alpha},
          {"enabled", w.valid() && w.Props->flag("enabled")},
          {"caption", w.valid() ? (*w.Props)["caption"].toText() : std::string()}};
}

nlohmann::json dumpGui(const Toolkit& gui, const DisplayObject& stage) {
  // Starts as an object, so that a screen without widgets gives {} and not null. Null entries are
  // skipped here but still count in `numWidgets`: five entries with one null give 5 and a list of
  // four.
  nlohmann::json list = nlohmann::json::object();
  for (const auto& [name, w] : gui.Widgets)
    if (w) list[name] = dumpWidget(*w, stage);
  return {{"numModals", gui.numModals},
          {"Fader", gui.Fader != nullptr},
          {"numWidgets", gui.Widgets.size()},
          {"widgets", std::move(list)}};
}

}  // namespace

// Without an app the keys `globals`, `Options`, `loader`, `game` and `gui` are absent, while the
// engine's own are always there. With an app, `game` and `gui` are null until their objects exist.
// The stage is dereferenced unchecked, so the engine must have one.
nlohmann::json dumpState(Engine& engine, App* app) {
  nlohmann::json j;
  if (app) {
    j["globals"] = dumpGlobals();
    j["Options"] = dumpOptions(Options);
    j["loader"] = {{"step", app->loader().step()},
                   {"steps", app->loader().steps()},
                   {"fraction", app->loader().fraction()},
                   {"loaded", app->loaded()},
                   {"soundsLoaded", soundsLoaded()}};
    j["game"] = Game ? dumpGame(*Game) : nlohmann::json(nullptr);
    j["gui"] = GUI ? dumpGui(*GUI, *engine.stage()) : nlohmann::json(nullptr);
  }
  j["clock"] = engine.now();
  j["frame"] = engine.frameCount();
  j["quitRequested"] = engine.quitRequested();
  j["visible"] = {{"width", engine.visibleWidth()}, {"height", engine.visibleHeight()}};
  j["device"] = {{"documents", engine.device().documentsDir()},
                 {"language", engine.device().language()},
                 {"platform", engine.device().platformName()},
                 {"lastUrl", engine.device().lastUrl()}};
  j["objects"] = countObjects(engine.stage());
  j["tweens"] = engine.transitions().activeCount();
  j["timers"] = engine.timers().activeCount();
  if (const TextField* f = engine.keyboardFocus())
    j["textField"] = {{"name", f->name}, {"text", f->text()}};
  else
    j["textField"] = nullptr;
  // Stays an empty array when the engine has no recorder, which looks the same as a recorder that
  // heard nothing.
  auto& sounds = j["sounds"] = nlohmann::json::array();
  if (const RecordingAudio* rec = engine.audioRecorder())
    for (const auto& p : rec->plays()) {
      // Paths below the resource folder are shown as the game names them ("snd/cheers.ogg").
      const std::string& dir = engine.resourceDir();
      // `rfind` from position 0 can match only at the start, so this is a prefix test. With the
      // folder "res/", "res/snd/cheers.ogg" becomes "snd/cheers.ogg"; a path from elsewhere is
      // kept whole.
      const std::string path = p.path.rfind(dir, 0) == 0 ? p.path.substr(dir.size()) : p.path;
      sounds.push_back({{"path", path}, {"channel", p.channel}, {"loops", p.loops}, {"volume", p.volume},
                        {"time", p.time}});
    }
  j["stage"] = dumpObject(*engine.stage());
  return j;
}

}  // namespace kx::sim
