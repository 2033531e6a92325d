// The chord progression of a tune as the chord editors see it: the chord
// lists of the compose information (four chords a block, the blocks played once each in
// order) filled from the composition's style's harmony structure, from "chord.dat"
// or from a flat list of chords, and written back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compose/chord_buffer_state.h"
#include "compose/note_list.h"
#include "core/read_log.h"
#include "core/reporters.h"
#include "style/music_style.h"

struct Composition;

constexpr ErrorCode kChordEditingError = 0xFF01000F;  // "error in chord editing"
constexpr ErrorCode kInitializeEditingError = 0xFF010010;  // "error in initialize editing"
constexpr ErrorCode kChordFileError = 0xFF010047;  // "file error!"
constexpr ErrorCode kChordsTooManyError = 0xFF010168;  // "Number of chords are too many!"

constexpr int kChordsPerBlock = 4;
constexpr int kStepTicks = 96;
// The chord file of the program folder.
inline constexpr const char* kChordFileName = "chord.dat";

// Clears the lists and fills them from the composition's style's harmony
// structure; more than 682 entries: "error in chord editing", 0.
int BuildChordListsFromStyle(Composition& composition);
// Rebuilds the lists from the chord edit buffer; a buffer without a zero entry:
// "error in initialize editing", 0 (the entries before it are kept).
int RebuildChordListsFromBuffer(Composition& composition);

// The composition's style's harmony structure into the chord-edit buffer (no
// transpositions, no key changes) and the chord lists.
void LoadChordBufferFromStyle(Composition& composition);

// Every chord of every block, in order.
std::vector<NoteEvent> ChordProgression(const Composition& composition);
// Refills the lists from chords (four a block) and the step count; more
// than 682 chords: "Number of chords are too many!", nothing changes, 0.
int SetChordProgression(Composition& composition, const std::vector<NoteEvent>& chords);

// The chords as harmony-structure entries into the style, then the zero
// entry's length bytes; the bytes after it stay. 0 when they do not fit.
int WriteChordEntriesToStyle(const Composition& composition, MusicStyle& style);
// WriteChordEntriesToStyle, the tune scale and the style's tune length.
int WriteChordListsToStyle(Composition& composition, MusicStyle& style, int beatsPerBar);
// "chord.dat" in the folder: the 4096 bytes of the style's structure after
// the chords were written there; "file error!" when it cannot be written.
int SaveChordFile(const Composition& composition, const std::string& folder);
// Why bytes are no chord file: the first chord whose code is not a chord
// or that the bytes cut off, or no end entry within them (or within the 682
// chords); empty when they can be loaded.
std::string ChordFileFault(std::span<const std::uint8_t> bytes);
// The kinds of chord-file finding (the low byte of a finding's code).
enum ChordFileFaultKind : std::uint32_t {
    kChordFileSound,
    kChordListUnended,  // no end entry within the bytes
    kChordCutOff,       // a chord's entry cut off by the end of the bytes
    kNotAChord,         // a code that is no chord
    kTooManyChords,     // no end entry within the 682 chords
};
// Reads "chord.dat" (up to 4096 bytes over the structure), showing nothing.
// A missing file finds "file error!", a faulty one a single finding naming
// the file and its first fault; either way the style keeps its chords, 0.
int ReadChordFile(Composition& composition, const std::string& folder, ReadLog& log);
// ReadChordFile, then shows what it found.
int LoadChordFile(Composition& composition, const std::string& folder);
// 1 when the 4096 bytes hold a zero entry within the 682 entries.
bool HasZeroEntry(const std::uint8_t* structure);
