// The compose stages that write a melody-like part over the whole tune: the
// instrument groups every part generator resolves a part's voice through, the
// per-block melody writing, the joining of the block lists in sequence order,
// the part's ending and the key-change transposition of a finished list.
#pragma once

#include "compose/note_list.h"
#include "core/reporters.h"

class ComposeInformation;
struct Composition;
struct ComposerState;

constexpr ErrorCode kBlockNumberInvalid = 0xFF0101AD;    // "Failed in pattern process!"
constexpr ErrorCode kNoteCountInvalid = 0xFF0101AE;      // "The number on event is invalid..."
constexpr ErrorCode kMelodyLoopError = 0xFF010203;       // "Loop error"
constexpr ErrorCode kObbligatoLengthError = 0xFF0101B5;  // "The length of obbligato is wrong!"

constexpr int kFirstGroupCode = 136;
constexpr int kLastGroupCode = 144;
constexpr int kInstrumentGroupCount = 9;

struct InstrumentGroup {
    const char* name;
    int count;
    int programs[24];
};
extern const InstrumentGroup kInstrumentGroups[kInstrumentGroupCount];

// A code below 136 gives the part's own instrument; 136..144 a random
// program of that group; anything else comes back unchanged.
int ResolveInstrumentGroup(const MusicStyle& style, int code, int part);

// GenerateMelodyPart for every block of the tune into its list of lists,
// until each succeeds. False when a stop was requested, or when a block
// failed 1000 times (shown once as "Loop error").
bool ComposeMelodyBlocks(Composition& composition, int part, NoteListArray& lists);
// The block lists in block-sequence order into out (cleared first), the
// key-change marks set on the way; the block lists are cleared. The last
// note's pitch.
int JoinBlockNoteLists(Composition& composition, int kind, NoteListArray& lists, NoteList& out);
// A closing tonic chord and the part's ending figure from the last pitch.
void ComposeMelodyEnding(const MusicStyle& style, int part, NoteList& out, int lastPitch);
// The second melody of every block from its melody list: chords copied,
// each note at its second-voice pitch with the same length. False when a
// stop was requested.
bool ComposeSecondMelodyBlocks(Composition& composition, int part);
// The second voice of the melody's ending figure into out; nothing with
// custom chords ("Chord Generation Method" 8).
void DeriveSecondMelodyEnding(const MusicStyle& style, ComposerState& state, const NoteList& ending,
                              NoteList& out, int lastPitch, int part);
// The notes into out (cleared first) along the tune's chord sequence: the
// first note under each chord moved up to a triad tone of it, kept within two
// octaves of where it was, pitches 0..127.
void FitObbligatoToChords(const ComposeInformation& info, NoteList& out, const NoteList& notes);
// A second voice under the notes into out (cleared first): per note a triad
// tone (first under its chord) or chord tone at least a minor third from the
// melody, below it and within two octaves; a rest where none is found in two
// octaves or the chord has no root.
void DeriveSecondMelodyFromNotes(const ComposeInformation& info, NoteList& out,
                                 const NoteList& notes);

// The key changes on a joined list from its marks ("Transpose" on); with
// chords also on the tune's chord sequence.
void ApplyKeyChanges(Composition& composition, NoteList& list, bool chords);
// The whole part for kinds 4 and 5: blocks, join, ending and key changes
// into out. False when a stop was requested.
bool ComposePartList(Composition& composition, int part, int kind, NoteList& out);
