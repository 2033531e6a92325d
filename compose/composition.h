// The state of one composition: everything the composer reads and writes
// while it makes a tune, from the chord progression and its key changes to
// the melody lists, the length fitting and the material of a conversion.
// Whoever starts a composition owns one and hands it to the composer.
#pragma once

#include <atomic>
#include <memory>

#include "compose/chord_buffer_state.h"
#include "compose/chord_record.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/conversion_material_state.h"
#include "compose/note_list.h"
#include "core/random_source.h"
#include "style/music_style.h"

class TuneStructure;

// Key-change points, [0] the early one (block-sequence position 2..4) and
// [1] the late one (5..8): the position, the semitone shift there and the
// number of chords of the chord list before it (-1 until the position is
// reached; the shift is 0 then); and the marks of the points in the joined
// melody list: the index where the block of each point starts (0 = none),
// set by JoinBlockNoteLists.
struct KeyChanges {
    int blocks[2] = {-1, -1};
    int shift[2] = {0, 0};
    int chordIndex[2] = {-1, -1};
    int mark[2] = {0, 0};
};

// The melody lists: the one imported from a MIDI file and the one made at
// start-up (both stay empty unless something fills them), and the analysed
// tune of a style conversion: its melody and obbligato notes, and whether
// the obbligato is taken from it.
struct MelodyLists {
    NoteList imported;
    NoteList startup;
    NoteList convertedMelody;
    NoteList convertedObbligato;
    std::atomic<int> useConvertedObbligato{0};
};

// Fitting the tune to its length: the tune's length in bars as last
// measured; the caller's step counter (0 before the first step of a fitting
// run); the blocks the 3/4 fitting scans (it leaves out one more block with
// every shortening step past 500, down to 2; the block count itself stays,
// so the melody and labels still cover every block the sequence plays); the
// length tolerance in bars around "Tune Length"; and the whole compositions
// tried again when one does not fit.
struct LengthFit {
    int measuredLength = 0;
    int state = 0;
    int tripleScanLimit = 0;
    int tolerance = 4;
    int retryLimit = 3;
};

struct Composition {
    // The composition composes from style, which must outlive it. Made and
    // destroyed out of line, where the tune structure it holds is complete.
    explicit Composition(MusicStyle& style);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // The style the tune is composed from. The composer and the part writers
    // read it through here alone; a few steps adjust it for the tune in
    // progress (a conversion's chord method, a drawn riff).
    MusicStyle& style;
    ComposerState composer = FreshComposerState();
    ComposeInformation info;
    ChordBufferState chordBuffer;
    KeyChanges keyChanges;
    int fixedBassPitch = kDefaultFixedBassPitch;
    MelodyLists melodies;
    LengthFit lengthFit;
    // The analysis of the material being loaded or converted; none when idle.
    std::unique_ptr<TuneStructure> tuneStructure;
    ConversionMaterialState conversionMaterial;
    // 1 while a conversion loads or composes its material; set for its run
    // by ComposeInMidiStyle (and while the channel-role dialog runs).
    std::atomic<int> conversionRunning{0};
    // The melody program chosen for the tune by the melody track (kind 1).
    int melodyProgram = 0;
    // The source every draw of this composition comes from, seeded for each
    // tune. Whoever composes installs it for its run (ScopedRandomSource), so
    // the composer and every generator it calls draw from it alone. Like the
    // rest of the composition it is used by one thread at a time, so its draws
    // take no lock.
    RandomSource random;
};

// Back to the state of a fresh run: both templates 96 in every slot, read
// indexes 0, counters and flags clear; the chord generator back on the
// tonic "CMPS" with no key-change points and no measured length. The output
// type stays as it was handed in.
void ResetComposerState(Composition& composition);

// A conversion run of the composition for a sequenced handset format: the
// melody ornaments with lead-in notes write plain notes then.
bool RingtoneConversionRunning(const Composition& composition);

// The program's composition: it composes from the style the panel picks and
// the style editor edits.
extern Composition TheComposition;
