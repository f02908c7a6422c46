/*
 * Lists the game's sounds and turns one entry at a time into an Ogg Vorbis file. An entry with an
 * effect function is synthesised in mono and levelled. One without is composed from its song
 * number, rendered in stereo and finished as music. The writer's result is passed back as success
 * or failure.
 */
#include "tools/assetgen/snd/catalogue.h"

#include "tools/assetgen/snd/effects.h"
#include "tools/assetgen/snd/mixdown.h"
#include "tools/assetgen/snd/music.h"
#include "tools/assetgen/snd/vorbis_writer.h"

namespace kx::snd {

// Built on the first call and kept, so the reference stays valid. Effects carry -1 as their song
// number when a trim or loop flag has to follow it.
const std::vector<Recipe>& catalogue() {
  // In the order of the game's sound list. Quiet trims go to the sounds heard constantly.
  static const std::vector<Recipe> all = {
      {"tick", makeTick, -1, -4.0},
      {"brick_set", makeBrickSet},
      {"brick_turn", makeBrickTurn, -1, -2.0},
      {"brick_drop", makeBrickDrop},
      {"line_drop", makeLineDrop},
      {"line_autoremove", makeLineAutoRemove},
      {"brick_move", makeBrickMove, -1, -5.0},
      {"level_up", makeLevelUp},
      {"nice", makeNice},
      {"ultra", makeUltra},
      {"new_brick", makeNewBrick, -1, -3.0},
      {"cheers", makeCheers},
      {"hover", makeHover, -1, -4.0},
      {"buzz", makeBuzz},
      {"press", makePress, -1, -2.0},
      {"pause", makePause},
      {"resume", makeResume},
      {"random_brick", makeRandomBrick},
      {"woosh1", [] { return makeWhoosh(1); }, -1, -2.0},
      {"woosh2", [] { return makeWhoosh(2); }, -1, -3.0},
      {"woosh3", [] { return makeWhoosh(3); }, -1, -3.0},
      {"woosh4", [] { return makeWhoosh(4); }},
      {"explode1", makeExplosion, -1, -2.0},
      {"alarm", makeAlarm},
      {"doors_bam", makeDoorsBam},
      {"cash", makeCash},
      {"doors_steam", makeDoorsSteam},
      {"game_over", makeGameOver},
      {"get_ready", makeGetReady},
      {"clack1", [] { return makeClack(1); }},
      {"clack2", [] { return makeClack(2); }},
      {"clack3", [] { return makeClack(3); }},
      {"ufo", makeUfoLoop, -1, -3.0, true},
      {"time_out", makeTimeOut},
      {"title", nullptr, 0},
      {"track_1", nullptr, 1},
      {"track_2", nullptr, 2},
      {"track_3", nullptr, 3},
      {"track_4", nullptr, 4},
  };
  return all;
}

// The folder and the entry's name give the path, so "tick" in "out" becomes "out/tick.ogg".
bool makeFile(const Recipe& recipe, const std::string& folder) {
  const std::string path = folder + "/" + recipe.file + ".ogg";
  if (recipe.effect) {
    Mono s = recipe.effect();
    if (recipe.loops) {
      // Loudness and ceiling only: a fade or a DC filter would break the join.
      float gain = dbToGain(kEffectLoudnessDb + recipe.trimDb - momentaryLoudnessDb(s));
      // One gain for all samples, limited one by one, leaves the end meeting the start.
      for (float& v : s) v = softLimit(v * gain);
    } else {
      finishEffect(s, recipe.trimDb);
    }
    return writeOggMono(path, s, 0.5f, recipe.file);
  }
  // Reached only without an effect function. The trim and loop flag are not used for music.
  Stereo music = renderSong(composeSong(recipe.song));
  finishMusic(music);
  return writeOggStereo(path, music, 0.3f, recipe.file);
}

}  // namespace kx::snd
