// The chord progression a composition holds for the chord editors and the
// chord generator, and the number of chords it can hold.
#pragma once

#include <cstdint>

#include "style/music_style.h"

// Chords a harmony structure holds (its zero entry's length bytes still fit).
constexpr int kMaxChordEntries = kMaxHarmonyStructureEntries;

// The chord progression as the chord editors and the chord generator see it.
struct ChordBufferState {
    // The chord editor's copy of the harmony structure, and one
    // transposition text per entry (two blanks for none).
    std::uint8_t editBuffer[kHarmonyStructureBytes] = {};
    char editTranspose[kMaxChordEntries][2] = {};
    // Beats (96 ticks) of the whole progression.
    int stepCount = 0;
    // The scale the tune analysis and the melody composer read.
    ScaleString scaleMask = {
        {'x', 'x', 'x', 'x', '9', '0', '9', '0', '9', '9', '0', '9', '0', '9', '0', '9'}};
    // The chord the generator stands on: four letters and a NUL. Every
    // ordinary block starts it at the tonic.
    char currentChordCode[5] = "CMPS";
};
