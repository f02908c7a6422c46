#include "tools/sim/dump.h"

namespace kx::sim {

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
    auto& kids = j["children"] = nlohmann::json::array();
    for (const auto& c : static_cast<const Group&>(obj).children()) kids.push_back(dumpObject(*c));
  }
  return j;
}

nlohmann::json dumpState(Engine& engine) {
  nlohmann::json j;
  j["clock"] = engine.now();
  j["frame"] = engine.frameCount();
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
  auto& sounds = j["sounds"] = nlohmann::json::array();
  if (const RecordingAudio* rec = engine.audioRecorder())
    for (const auto& p : rec->plays())
      sounds.push_back({{"path", p.path}, {"channel", p.channel}, {"loops", p.loops}, {"volume", p.volume},
                        {"time", p.time}});
  j["stage"] = dumpObject(*engine.stage());
  return j;
}

}  // namespace kx::sim
