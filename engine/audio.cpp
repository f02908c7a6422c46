/*
 * Range checks for channel numbers, used by the audio implementations before they index their
 * per-channel arrays.
 */
#include "engine/audio.h"

#include "engine/log.h"

namespace kx {

bool playChannelValid(int channel, bool stream) {
  if (channel < 0 || channel > kAudioChannels) {
    diag("Audio: there is no channel " + std::to_string(channel));
    return false;
  }
  // Channel 0 passes for a stream too, because the players then put it on channel 1 themselves.
  if (stream && channel > 1) {
    diag("Audio: a stream plays only on channel 1, not on " + std::to_string(channel));
    return false;
  }
  return true;
}

bool channelValid(int channel, bool allowAll) {
  if ((allowAll && channel == 0) || (channel >= 1 && channel <= kAudioChannels)) return true;
  diag("Audio: there is no channel " + std::to_string(channel));
  return false;
}

}  // namespace kx
