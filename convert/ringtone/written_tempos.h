// Retiming a ringtone's events for the tempos its bytes can hold.
#pragma once

#include <span>

#include "convert/mobile_track_data.h"

// The tempo in microseconds a quarter that a format's tempo field, written
// for the given tempo, is played back at.
using TempoReadBack = int (*)(int microseconds);

// A tempo field coarser than the song's tempo (whole beats a minute, a
// floor or a ceiling) plays every stretch a little faster or slower, and the
// error grows with each: every event of the tracks instead goes to the file
// tick nearest its time in the model (at modelDivision ticks a quarter, under
// the tempos of all the tracks), as the file plays back through its own
// written tempos at fileDivision ticks a quarter, counted from where the file
// reached the stretch. No event is then more than half a file tick off, and
// the tempo events stay at the start of their stretches.
void RetimeForWrittenTempos(std::span<MobileTrackData* const> tracks, int modelDivision,
                            int fileDivision, TempoReadBack readBack);
