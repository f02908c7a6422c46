// The sound effects, one recipe each. Every recipe returns the raw signal; the catalogue
// matches loudness and trims the edges.
#pragma once

#include "tools/assetgen/snd/dsp.h"

namespace kx::snd {

// Feedback echo on top of the dry signal; the buffer grows by `tailSeconds`.
Mono withEcho(Mono dry, double delaySeconds, float feedback, float wet, double tailSeconds);

// Interface sounds.
Mono makeTick();
Mono makePress();
Mono makeHover();
Mono makePause();
Mono makeResume();
Mono makeTimeOut();
Mono makeBuzz();
Mono makeNewBrick();
Mono makeRandomBrick();
Mono makeWhoosh(int variant);  // 1 light rings and fades, 2 slide-in, 3 slide-out, 4 explosive drop

// Sounds of the well.
Mono makeBrickMove();
Mono makeBrickTurn();
Mono makeBrickSet();
Mono makeBrickDrop();
Mono makeLineDrop();
Mono makeLineAutoRemove();
Mono makeExplosion();
Mono makeAlarm();
Mono makeClack(int variant);  // 1..3, three woods of different size
// Seamless loop: every partial completes whole cycles, so the end runs straight into the start.
Mono makeUfoLoop();

// Rewards, moments and jingles.
Mono makeLevelUp();
Mono makeNice();
Mono makeUltra();
Mono makeCheers();
Mono makeGetReady();
Mono makeGameOver();
Mono makeDoorsBam();
Mono makeDoorsSteam();
Mono makeCash();

}  // namespace kx::snd
