/*
 * Writes one melody-like part across the whole tune: ComposePartList composes every block with the
 * pitch writer, joins the blocks in the tune's block order, appends a closing figure on a tonic
 * chord and applies the key changes. In the style-conversion mode JoinBlockNoteLists takes the
 * part from the converted tune's notes instead, fitted to the chords by FitObbligatoToChords or
 * DeriveSecondMelodyFromNotes, whose ChordCursor walks the chord sequence forward in time. Second
 * melodies are rewritten note for note from the block melodies through SecondVoiceOffset. The join
 * records the key-change marks that ApplyKeyChanges reads afterwards, so it must run first.
 */
#include "compose/melody_stages.h"

#include <algorithm>

#include "compose/chord_progression.h"
#include "compose/chord_weights.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/melody_pitch.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/style_table.h"

// Each group holds its name, the number of programs in use and the programs; the count must match
// the filled entries, since ResolveInstrumentGroup draws an index below it.
const InstrumentGroup kInstrumentGroups[kInstrumentGroupCount] = {
    {"Piano Group", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"Guitar Group", 5, {24, 25, 26, 27, 46}},
    {"Piano Guitar Group", 14, {0, 1, 2, 11, 4, 5, 6, 7, 24, 25, 26, 27, 30, 29}},
    {"Wind Group", 10, {65, 22, 53, 21, 61, 62, 63, 71, 79, 56}},
    {"Melody Line Group",
     18,
     {65, 22, 53, 21, 61, 62, 63, 71, 79, 56, 53, 68, 80, 81, 100, 75, 90, 82}},
    {"Hard Sound Group", 10, {8, 10, 11, 12, 15, 46, 98, 107, 108, 114}},
    {"Soft Sound Group", 8, {49, 52, 54, 89, 91, 94, 97, 102}},
    {"Electric Group", 6, {80, 21, 85, 87, 90, 100}},
    {"Acoustic Group", 9, {0, 24, 48, 56, 65, 75, 71, 22, 53}},
};

namespace {
bool InConvertMode() {
    return PanelMode.load() == kPanelModeConvert;
}

// Attempts of one block before the melody is given up with "Loop error".
constexpr int kMaxAttempts = 1000;
}  // namespace

// Codes below the group range stand for the part's own voice from the style (or for themselves
// with a part outside the slots); codes above it pass through; a group code picks one of its
// programs at random on each call.
int ResolveInstrumentGroup(const MusicStyle& style, int code, int part) {
    if (code < kFirstGroupCode) {
        if (part >= 0 && part < kStylePartSlots) return style.voice[part];
        return code;
    }
    if (code > kLastGroupCode) return code;
    const InstrumentGroup& group = kInstrumentGroups[code - kFirstGroupCode];
    return group.programs[RandomInRange(0, group.count - 1)];
}

bool ComposeMelodyBlocks(Composition& composition, int part, NoteListArray& lists) {
    if (part < 0 || part >= kStylePartSlots) return true;
    // repeatMode refers to the style's own setting, so GenerateMelodyPart sees the change, and it
    // is restored at the end whether the loop completes or fails.
    int& repeatMode = composition.style.melody[part].noteLength;
    const int saved = repeatMode;
    const int blocks = std::clamp<int>(composition.info.blockCount, 0, kMaxBlocks);
    bool failed = false;
    for (int i = 0; i < blocks && !failed; ++i) {
        // With setting 2 the blocks after the middle are written with setting 1: of 5 blocks, i =
        // 3 and 4 (i > 5 / 2 = 2).
        if (saved == 2 && i > blocks / 2) repeatMode = 1;
        AddProgressDot();
        if (!lists[i] || !composition.info.blockChords[i]) continue;
        if (lists[i]->Count() < 0) ShowErrorMessage(kNoteCountInvalid);
        const NoteList& chords = *composition.info.blockChords[i];
        bool written = false;
        // Each attempt writes the whole block afresh, up to 1000 times; a stop request ends the
        // loop at once. A block left unwritten for either reason stops the remaining blocks and
        // makes the result false.
        for (int attempt = 0; attempt < kMaxAttempts && !written; ++attempt) {
            written = GenerateMelodyPart(composition.style, composition.composer, part, chords,
                                         *lists[i], composition.fixedBassPitch) == 1;
            if (written) break;
            if (ComposeStopRequest.load()) break;
            AddProgressDot();
        }
        if (!written && !ComposeStopRequest.load()) ShowInfoMessage(kMelodyLoopError);
        failed = !written;
    }
    repeatMode = saved;
    return !failed;
}

int JoinBlockNoteLists(Composition& composition, int kind, NoteListArray& lists, NoteList& out) {
    out.Clear();
    // In convert mode with a matching kind the block lists are discarded and 0 is returned, so the
    // ending falls back to the pitch it derives from the tonic.
    if (InConvertMode()) {
        // A style conversion writes the parts from the analysed tune.
        bool converted = true;
        if ((kind == 1 && AppSettings.UseOriginalMelody != 0) || kind == 5)
            out.CopyFrom(composition.melodies.convertedMelody);
        else if (kind == 4 && composition.melodies.useConvertedObbligato.load() != 0)
            FitObbligatoToChords(composition.info, out, composition.melodies.convertedObbligato);
        else if (kind == 6)
            DeriveSecondMelodyFromNotes(composition.info, out,
                                        composition.melodies.convertedMelody);
        else
            converted = false;
        if (converted) {
            ClearNoteListArray(lists);
            return 0;
        }
    }
    int last = 0;
    const int positions =
        std::clamp<int>(composition.info.blockSequenceLength, 0, kMaxBlockSequence);
    for (int p = 0; p < positions; ++p) {
        // Block numbers in the sequence count from 1; a block may appear several times and is
        // copied each time.
        const int b = composition.info.blockSequence[p];
        if (b < 1 || b > kMaxBlocks) {
            ShowErrorMessage(kBlockNumberInvalid);
            continue;
        }
        // A key-change mark is the index in out of the first event of the marked sequence
        // position; it is set even when that block has no list.
        for (int point = 0; point < 2; ++point)
            if (p == composition.keyChanges.blocks[point])
                composition.keyChanges.mark[point] = out.Count();
        if (!lists[b - 1]) continue;
        const NoteList& block = *lists[b - 1];
        for (int i = 0; i < block.Count(); ++i) {
            const NoteEvent& e = *block.Event(i);
            // Chord events are copied whole and value events pass through; everything else is
            // written as a note, and its value becomes the returned last pitch.
            if (e.kind == note_kind::kChord) {
                out.AppendCopy(e);
            } else if (e.kind == note_kind::kValue) {
                out.AppendValue(e.length, e.value);
            } else {
                out.AppendNote(e.length, e.value);
                last = e.value;
            }
        }
    }
    ClearNoteListArray(lists);
    return last;
}

void ComposeMelodyEnding(const MusicStyle& style, int part, NoteList& out, int lastPitch) {
    // The closing chord carries the tonic code with number "00"; its length is set only after the
    // figure is written, to the figure's total.
    NoteEvent* chord = out.AppendChord(nullptr);
    if (chord) {
        const char tonic[4] = {'C', 'M', 'P', 'S'};
        std::copy(tonic, tonic + 4, chord->chordCode);
        chord->numberText[0] = '0';
        chord->numberText[1] = '0';
    }
    const int chordIndex = out.Count() - 1;
    if (part < 0 || part >= kStylePartSlots) return;
    const MelodySettings& s = style.melody[part];
    // A last pitch outside 24..127 (0 from a convert join, for example) becomes the tonic in the
    // octave below the middle of the range: limits 60 and 84 give 144 / 24 × 12 − 12 = 60, plus 0
    // in major (12 % 12) or 9 in minor.
    if (lastPitch < 24 || lastPitch > 127) {
        const int base = TonicPitchClass(style) % 12;
        lastPitch = base + (s.lowerLimit + s.upperLimit) / 24 * 12 - 12;
        lastPitch = std::clamp(lastPitch, 0, 127);
    }
    // Chord-generation method 8 gets only the closing chord, with no figure.
    if (style.chordGenerationMethod == 8) return;
    const int before = out.Count();
    WritePartEnding(style, part, lastPitch, out);
    // The closing chord lasts as long as the figure.
    int total = 0;
    for (int i = before; i < out.Count(); ++i)
        total += out.Event(i)->length;
    if (chord && chordIndex >= 0) out.Event(chordIndex)->length = total;
}

void ApplyKeyChanges(Composition& composition, NoteList& list, bool chords) {
    // Key changes apply only with transpose 1; a mark of 0 counts as no key change.
    if (composition.style.transpose != 1) return;
    const int a = composition.keyChanges.shift[0];
    const int b = composition.keyChanges.shift[1];
    if (composition.keyChanges.mark[0] != 0 && composition.keyChanges.blocks[0] != -1) {
        const int n = KeyChangeFirstChordNumber(composition, 0);
        // When a + b > 12 and a < b, the first change moves the list down 12 − a steps instead of
        // up a steps: a = 5 and b = 9 give 7 steps down.
        const bool down = a + b > 12 && a < b;
        const int moves = down ? 12 - a : a;
        for (int i = 0; i < moves; ++i) {
            // Chords move only when asked for and when the change has a positive first chord
            // number; the list moves from its mark on every step.
            if (chords && n > 0)
                down ? TransposeChordsDownFrom(composition.info, n)
                     : TransposeChordsUpFrom(composition.info, n);
            down ? list.TransposeDownFrom(composition.style, composition.keyChanges.mark[0])
                 : list.TransposeUpFrom(composition.style, composition.keyChanges.mark[0]);
        }
    }
    if (composition.keyChanges.mark[1] != 0 && composition.keyChanges.blocks[1] != -1) {
        const int n = KeyChangeFirstChordNumber(composition, 1);
        // The second change always moves up b steps from its own mark.
        for (int i = 0; i < b; ++i) {
            if (chords && n > 0) TransposeChordsUpFrom(composition.info, n);
            list.TransposeUpFrom(composition.style, composition.keyChanges.mark[1]);
        }
    }
}

bool ComposePartList(Composition& composition, int part, int kind, NoteList& out) {
    // A failed composition returns false before anything is joined, leaving out as it was.
    if (!ComposeMelodyBlocks(composition, part, composition.info.blockMelodies)) return false;
    const int last = JoinBlockNoteLists(composition, kind, composition.info.blockMelodies, out);
    NoteList ending;
    ComposeMelodyEnding(composition.style, part, ending, last);
    out.AppendList(ending);
    // false leaves the chord sequence alone: only the part's events move here.
    ApplyKeyChanges(composition, out, false);
    return true;
}

// ---- Second melody and the notes of a converted tune ----

namespace {

// Pitches searched at most for a second-melody note: two octaves.
constexpr int kSecondVoiceSearch = 24;

// Walks the tune's chord sequence along a list: the chord sounding at a
// time, and whether a note is the first to start under it.
class ChordCursor {
public:
    explicit ChordCursor(const ComposeInformation& info) : info_(info) {}
    // At moves only forward, so the times passed in must never decrease; it skips null and
    // zero-length chords and returns null past the last chord.
    const ChordRecord* At(long long time) {
        const int count = std::clamp<int>(info_.chordCount, 0, kMaxChords);
        while (index_ < count) {
            const ChordRecord* c = info_.chords[index_];
            if (c && c->length > 0 && time < start_ + c->length) return c;
            if (c) start_ += std::max<int>(c->length, 0);
            ++index_;
        }
        return nullptr;
    }
    // True once per chord: for the first note asked about under it.
    bool FirstUnder() {
        // FirstUnder compares against the chord index At last reached, so it must be called after
        // At for each note.
        if (seen_ == index_) return false;
        seen_ = index_;
        return true;
    }

private:
    const ComposeInformation& info_;
    int index_ = 0;
    long long start_ = 0;
    int seen_ = -1;
};

bool IsTriadTone(const ChordRecord& chord, int pitch) {
    // Chord fields of 0 count as absent, so a chord with only a root matches only its root's pitch
    // class.
    const int pc = pitch % 12;
    return (chord.root && chord.root % 12 == pc) || (chord.third && chord.third % 12 == pc) ||
           (chord.fifth && chord.fifth % 12 == pc);
}

int DistanceClass(int a, int b) {
    // The shortest distance between two pitch classes, 0..6: 60 and 67 are 7 apart, folded to 5.
    const int d = (a > b ? a - b : b - a) % 12;
    return std::min(d, 12 - d);
}

// The second-voice pitch of every note of list into out; chords pass through
// and set the weights, values pass through.
void RewriteAsSecondVoice(const MusicStyle& style, ComposerState& state, const NoteList& list,
                          NoteList& out, int voicing) {
    ScaleString weights{};
    // The weights start from the tonic chord code so that notes before the first chord event have
    // weights; each chord event then replaces them.
    GetChordScaleWeights(style, "CMPS", weights);
    for (int i = 0; i < list.Count(); ++i) {
        const NoteEvent& e = *list.Event(i);
        if (e.kind == note_kind::kChord) {
            out.AppendCopy(e);
            GetChordScaleWeights(style, e.chordCode, weights);
        } else if (e.kind == note_kind::kNote) {
            out.AppendNote(e.length, SecondVoiceOffset(state, e.value, weights, voicing));
        } else {
            out.AppendCopy(e);
        }
    }
}

}  // namespace

bool ComposeSecondMelodyBlocks(Composition& composition, int part) {
    if (part < 0 || part >= kStylePartSlots) return true;
    const int voicing = composition.style.melody[part].voicing;
    const int blocks = std::clamp<int>(composition.info.blockCount, 0, kMaxBlocks);
    for (int b = 0; b < blocks; ++b) {
        if (ComposeStopRequest.load() == 1) return false;
        if (!composition.info.blockMelodies[b] || !composition.info.blockSecondMelodies[b])
            continue;
        composition.info.blockSecondMelodies[b]->Clear();
        RewriteAsSecondVoice(composition.style, composition.composer,
                             *composition.info.blockMelodies[b],
                             *composition.info.blockSecondMelodies[b], voicing);
    }
    return true;
}

void DeriveSecondMelodyEnding(const MusicStyle& style, ComposerState& state, const NoteList& ending,
                              NoteList& out, int lastPitch, int part) {
    (void)lastPitch;
    if (style.chordGenerationMethod == 8) return;
    if (part < 0 || part >= kStylePartSlots) return;
    // The ending figure is the melody's, so the second voice follows it note
    // for note whatever the ending method: both parts close together.
    RewriteAsSecondVoice(style, state, ending, out, style.melody[part].voicing);
}

void FitObbligatoToChords(const ComposeInformation& info, NoteList& out, const NoteList& notes) {
    out.Clear();
    // With keep set, notes pass through unchanged apart from the clamp to 0..127.
    const bool keep = InConvertMode() && AppSettings.UseOriginalMelody != 0;
    ChordCursor cursor(info);
    long long time = 0;
    for (int i = 0; i < notes.Count(); ++i) {
        const NoteEvent& e = *notes.Event(i);
        if (e.kind != note_kind::kNote) {
            out.AppendCopy(e);
            continue;
        }
        if (e.length == 0) ShowErrorMessage(kObbligatoLengthError);
        int pitch = e.value;
        const ChordRecord* chord = cursor.At(time);
        const bool first = cursor.FirstUnder();
        // Only the first note under a chord with a root is moved, upward by up to 12 semitones to
        // the nearest triad tone; if that octave holds none the pitch stays.
        if (chord && pitch > 0 && first && !keep && chord->root) {
            int moved = pitch;
            for (int step = 0; step < 12 && !IsTriadTone(*chord, moved); ++step)
                ++moved;
            if (IsTriadTone(*chord, moved)) pitch = moved;
            if (pitch - e.value > 24) pitch -= 12;
            if (e.value - pitch > 24) pitch += 12;
        }
        out.AppendNote(e.length, std::clamp(pitch, 0, 127));
        // Only note events advance time; a negative length counts as 0.
        time += std::max(e.length, 0);
    }
}

void DeriveSecondMelodyFromNotes(const ComposeInformation& info, NoteList& out,
                                 const NoteList& notes) {
    out.Clear();
    ChordCursor cursor(info);
    long long time = 0;
    int noteIndex = 0;
    int previousMelody = 0;
    int previousResult = 0;
    for (int i = 0; i < notes.Count(); ++i) {
        const NoteEvent& e = *notes.Event(i);
        if (e.kind != note_kind::kNote) {
            out.AppendCopy(e);
            continue;
        }
        const int melody = e.value;
        const ChordRecord* chord = cursor.At(time);
        const bool first = cursor.FirstUnder();
        int result = 0;
        if (melody > 12 && chord && chord->root) {
            // The first three notes start 6 semitones below the melody; later ones start from the
            // last non-zero result.
            int p = noteIndex < 3 ? melody - 6 : previousResult;
            p = std::clamp(p, 0, 127);
            // The search runs against the melody: down when it rose from a previous pitch,
            // otherwise up.
            const int step = melody > previousMelody && previousMelody > 0 ? -1 : 1;
            bool found = false;
            // A chord with only a root may never give a tone far enough from
            // the melody: the search covers two octaves at most.
            for (int n = 0; n <= kSecondVoiceSearch; ++n) {
                // The first note under a chord needs a triad tone and later ones any chord tone,
                // at least 3 semitones from the melody as pitch classes; reaching 0 also ends the
                // search. Example: melody 72 risen from 70, start 65 under a chord of 60, 64 and
                // 67: 65 fails, 64 is 4 away and is kept.
                const bool tone = first ? IsTriadTone(*chord, p) : chord->IsChordTone(p);
                if ((tone && DistanceClass(p, melody) >= 3) || p <= 0) {
                    found = true;
                    break;
                }
                p = std::clamp(p + step, 0, 127);
            }
            if (found && p > 0) {
                // The pitch is then folded below the melody and into the two octaves under it: 76
                // against a melody of 72 becomes 64.
                for (int guard = 0; guard < 11 && p >= melody; ++guard)
                    p -= 12;
                for (int guard = 0; guard < 11 && p < melody - 24; ++guard)
                    p += 12;
                result = std::clamp(p, 0, 127);
            }
        }
        // A note with no usable pitch becomes 0 but keeps its length, so the derived part keeps
        // the melody's timing.
        out.AppendNote(e.length, result);
        if (result > 0) previousResult = result;
        previousMelody = melody;
        ++noteIndex;
        time += std::max(e.length, 0);
    }
}
