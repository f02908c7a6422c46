// The game's music: one streamed track per stage on channel 1, and the mute switch that silences it
// and every new sound effect until the game ends.
#include <string>

#include "core/globals.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx {

namespace {

constexpr int kMusicChannel = 1;
constexpr int kTrackCount = 4;

// The mute button shows what a press will do: `key-unmute` while muted.
void showMuteState(GameScreen& game) {
  const ImagePtr old = game.ButMute;
  if (!old || old->removed() || !old->parent()) return;
  Group* parent = old->parent();
  const int at = parent->indexOf(old.get());
  // A picture cannot change its frame, so a new one takes the old one's place and handler.
  auto image = newImageFrame(nullptr, atlas1(), muted ? "key-unmute" : "key-mute",
                             old->x, old->y);
  image->setWidth(old->width());
  image->setHeight(old->height());
  image->xScale = old->xScale;
  image->yScale = old->yScale;
  image->alpha = old->alpha;
  image->setTouchListener(old->touchListener());
  transition.cancel(old);
  old->setTouchListener(nullptr);
  old->removeSelf();
  parent->insert(size_t(at < 0 ? 0 : at), image);
  game.ButMute = image;
  for (ControlButton& button : game.Buttons) {
    if (button.image != old) continue;
    button.image = image;
    // The press feedback of the old picture carries on in the new one.
    if (image->xScale != button.oScale)
      transition.to(image, {.time = 150, .xScale = button.oScale, .yScale = button.oScale});
  }
}

}  // namespace

void GameScreen::nextTrack(bool keep) {
  Engine* engine = Engine::current();
  if (!engine) return;
  stopMusic();
  if (!keep || currTrack < 1) currTrack = currTrack < 1 || currTrack >= kTrackCount ? 1 : currTrack + 1;
  Audio& audio = engine->audio();
  Music = audio.loadStream(engine->resourcePath("snd/track_" + std::to_string(currTrack) + ".ogg"));
  // The volume goes first, so a muted start is never heard.
  audio.setVolume(kMusicChannel, muted ? 0 : Options.musicVolume);
  audio.play(Music, {.channel = kMusicChannel, .loops = -1});
}

void GameScreen::stopMusic() {
  Engine* engine = Engine::current();
  if (!engine) return;
  Audio& audio = engine->audio();
  audio.stop(kMusicChannel);
  if (Music) audio.freeSound(Music);
  Music = {};
}

void GameScreen::toggleMute(bool force) {
  muted = force ? true : !muted;
  if (Engine* engine = Engine::current()) engine->audio().setVolume(kMusicChannel, muted ? 0 : Options.musicVolume);
  showMuteState(*this);
}

}  // namespace kx
