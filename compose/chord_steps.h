// Random chord-degree step rows and the leading rest of a melody list.
#pragma once

#include <array>

#include "compose/note_list.h"
#include "style/music_style.h"

struct Composition;

constexpr int kChordSteps = 64;
// Per step a chord-degree code: 0 rest, 1 root, 3 third, 5 fifth, 7 seventh,
// 2, 4 and 6 neighbour tones, 11..18 the same an octave up.
using ChordSteps = std::array<int, kChordSteps>;

// A random row of 64 chord-degree codes for the style: drawn codes,
// blanks by the tempo class, a run of rests, and chord tones on its first and
// last sounding steps. A row never comes out all rests.
ChordSteps GenerateRandomChordSteps(const MusicStyle& style);

// The rest a list opens with: the lengths of its rests (notes of pitch 0) up
// to its first sounding note, stopping once a bar of the style's
// metre is reached. Events other than notes are passed over.
int LeadingRestLength(const MusicStyle& style, const NoteList& list);

// The smaller leading rest of the two lists.
int ShortestLeadingRest(const Composition& composition);
