/*
 * Builds per-pitch-class weight strings for a style and a chord code, then uses them to move, draw
 * and test pitches. GetChordScaleWeights is the hub: GetScaleWeights picks a scale row, or the
 * style's own Scale Notes, and transposes it by the key offset. LookUpChordWeights fetches the
 * chord's entry from the knowledge base, falling back to a token scan and then to
 * BuildChordWeightEntry. CombineWeights merges the two. Digits live in text[4..15], one per pitch
 * class from C, and the first four characters are letters carried along. The range folding,
 * tension choice and tempo/density classes sit beside these helpers.
 */
#include "compose/chord_weights.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "compose/chord_record.h"
#include "compose/chord_weight_table.h"
#include "compose/knowledge_base.h"
#include "compose/knowledge_text.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// C++ % keeps the dividend's sign, so -1 % 12 is -1; adding 12 turns it into 11, which keeps every
// pitch class in 0..11.
int PositiveMod12(int value) {
    int m = value % 12;
    return m < 0 ? m + 12 : m;
}

// A row's strings put letters in their first four characters and one digit per pitch class after
// them.
struct ScaleRow {
    int scale;
    const char* major;
    const char* minor;  // nullptr: as major
};

// The scale rows by "Scale"; 11 is the style's own "Scale Notes" and any
// value not listed serves as 1.
constexpr ScaleRow kScaleRows[] = {
    {1, "xxxx919299192929", "xxxx919295555929"},
    {2, "xxxx900099090009", nullptr},
    {3, "xxxx900099090009", nullptr},
    {4, "xxxx909009090900", nullptr},
    {5, "xxxx909909099009", nullptr},
    {6, "xxxx919959199595", "xxxx919957777595"},
    {7, "xxxx929299292929", "xxxx929295555929"},
    {8, "xxxx959398696897", nullptr},
    {9, "xxxx009090090909", nullptr},
    {10, "xxxx990099099009", nullptr},
    {12, "xxxx909090909090", nullptr},
    {13, "xxxx990009099000", nullptr},
    {14, "xxxx909099909099", nullptr},
    {15, "xxxx990099099009", nullptr},
    {16, "xxxx900990990990", nullptr},
    {17, "xxxx909099090990", nullptr},
    {18, "xxxx909090990909", nullptr},
    {19, "xxxx990990990990", nullptr},
    {20, "xxxx909900000099", nullptr},
    {21, "xxxx909099009909", nullptr},
    {22, "xxxx990909090909", "xxxx909099009990"},
    {24, "xxxx990090909099", nullptr},
};
// Scale value that reads the style's own Scale Notes, so the row table skips it.
constexpr int kOwnScale = 11;
// Value of style.key meaning major; any other key takes a row's minor string where it has one.
constexpr int kMajorKey = 1;

// Scales whose chords may borrow the scale a fourth or a fifth up.
bool RotatesForChords(int scale) {
    return scale == 1 || scale == 7;
}

// Copies sizeof out.text characters, letters included, so the source must hold at least that many.
void CopyWeights(ScaleString& out, const char* text) {
    std::memcpy(out.text, text, sizeof out.text);
}

// The style's "Scale Notes" with every digit position that holds no digit
// read as '0'.
void OwnScaleNotes(const MusicStyle& style, ScaleString& out) {
    CopyWeights(out, style.scaleNotes);
    // Only the twelve digit positions are repaired; the four letters stay as the style gave them.
    for (int i = 4; i < 16; ++i)
        if (out.text[i] < '0' || out.text[i] > '9') out.text[i] = '0';
}

const char* ScaleRowText(int scale, bool major) {
    // Starts on the first row, so a scale with no row, such as 23, reads scale 1's row; the loop
    // keeps the last match.
    const ScaleRow* row = &kScaleRows[0];
    for (const ScaleRow& r : kScaleRows)
        if (r.scale == scale) row = &r;
    // A minor key falls back to the major string when the row has no minor one.
    return major || !row->minor ? row->major : row->minor;
}

const MelodySettings* PartSettings(const MusicStyle& style, int part) {
    // Outside the slots there are no settings; callers then apply no range and no tension.
    if (part < 0 || part >= kStylePartSlots) return nullptr;
    return &style.melody[part];
}

int PitchClassWeight(const ScaleString& weights, int pc) {
    // Reads text[4 + pc], so pc must be 0..11; 'x' or any non-digit weighs 0.
    char c = weights.text[4 + pc];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

constexpr int kMaxRandomDraws = 1000;

// One step of more than 128 semitones leaves the keys from any key, as one of
// 128 does, so larger steps are taken as 128 and the sums cannot overflow.
int BoundedStep(int step) {
    return std::clamp(step, -128, 128);
}

}  // namespace

int WeightOf(const ScaleString& weights, int pitch) {
    return PitchClassWeight(weights, PositiveMod12(pitch));
}

void GetScaleWeights(const MusicStyle& style, int scale, ScaleString& out) {
    if (scale == kOwnScale) {
        OwnScaleNotes(style, out);
    } else {
        CopyWeights(out, ScaleRowText(scale, style.key == kMajorKey));
    }
    int offset = style.keyOffset;
    // Strings beginning with "REM" are never transposed. A keyOffset of -3 gives PositiveMod12(21)
    // = 9, an upward rotation equal to three down.
    if (offset != 0 && std::memcmp(out.text, "REM", 3) != 0)
        TransposeWeights(out, PositiveMod12(offset + 24));
}

void TransposeWeights(ScaleString& weights, int semitones) {
    int n = PositiveMod12(semitones);
    ScaleString rotated;
    RotateWeightsBy(rotated, weights, n);
    // The root letter is advanced once per semitone, so -1 becomes 11 rotations and 11 letter
    // steps.
    for (int i = 0; i < n; ++i)
        rotated.text[0] = RootUpSemitone(rotated.text[0]);
    weights = rotated;
}

void RotateWeightsUp(ScaleString& out, const ScaleString& in) {
    RotateWeightsBy(out, in, 1);
}

void RotateWeightsBy(ScaleString& out, const ScaleString& in, int n) {
    // Built in a local copy, so out may be the same object as in.
    ScaleString result;
    std::memcpy(result.text, in.text, 4);
    int shift = PositiveMod12(n);
    for (int pc = 0; pc < 12; ++pc)
        result.text[4 + (pc + shift) % 12] = in.text[4 + pc];
    out = result;
}

void LookUpChordWeights(const char code[4], ScaleString& out) {
    // Only BuildChordCodeTable writes the table, so a code outside its index
    // is not in it, and every other code sits at a fixed place. A table that
    // was cleared or changed is read the slow way instead.
    int index = ChordTableIndex(code);
    if (index < 0) return;
    // Entries are kChordTableEntrySize characters apart: index 2 starts at character 38.
    const char* entry = TheKnowledgeBase.chordWeights + index * kChordTableEntrySize;
    if (SameChordCode(entry, code)) {
        CopyWeights(out, entry);
        return;
    }
    ScanChordWeightTable(code, out);
}

void ScanChordWeightTable(const char code[4], ScaleString& out) {
    // A code the scan never meets leaves out untouched.
    char token[64];
    int length = 0, position = 0;
    // Each token consumes at least its '|', so the scan ends at the table's
    // end.
    for (;;) {
        bool atEnd = ReadKnowledgeToken(TheKnowledgeBase.chordWeights, token, sizeof token, length,
                                        position);
        // Tokens shorter than 16 characters cannot hold a whole entry and are skipped.
        if (length >= 16 && SameChordCode(token, code)) {
            CopyWeights(out, token);
            return;
        }
        if (atEnd) return;
    }
}

void GetChordScaleWeights(const MusicStyle& style, const char code[4], ScaleString& out) {
    ScaleString scale;
    GetScaleWeights(style, style.scale, scale);
    // A code whose first character is not a root letter gives the bare scale.
    if (!IsRootLetter(code[0])) {
        out = scale;
        return;
    }
    ScaleString chord;
    // Zeroed first, so a '\0' in text[0] after the look-up shows that neither the index nor the
    // scan found the code.
    std::memset(chord.text, 0, sizeof chord.text);
    LookUpChordWeights(code, chord);
    // Codes the table leaves out (no third, no fifth) weigh by their
    // letters, so their root and tones stay usable.
    if (chord.text[0] == '\0') BuildChordWeightEntry(code, chord.text);
    CombineWeights(style, out, chord, scale);
}

void CombineWeights(const MusicStyle& style, ScaleString& out, const ScaleString& chord,
                    const ScaleString& scale) {
    ScaleString s = scale;
    // When neither rotation covers the chord, the unrotated scale is used.
    if (RotatesForChords(style.scale) && !ScaleCoversChord(s, chord)) {
        ScaleString rotated;
        RotateWeightsBy(rotated, scale, 5);
        if (ScaleCoversChord(rotated, chord)) {
            s = rotated;
        } else {
            RotateWeightsBy(rotated, scale, 7);
            if (ScaleCoversChord(rotated, chord)) s = rotated;
        }
    }
    ScaleString result;
    // The result carries the chord's letters, not the scale's.
    std::memcpy(result.text, chord.text, 4);
    for (int pc = 0; pc < 12; ++pc) {
        char sc = s.text[4 + pc];
        // Chord digit plus scale digit minus 4, held to 0..9: 9 and 9 give 9, 5 and 2 give 3, 0
        // and 5 give 1. A '0' in the scale always stays '0'.
        int combined = PitchClassWeight(chord, pc) + PitchClassWeight(s, pc) - 4;
        result.text[4 + pc] =
            sc == '0' ? '0' : static_cast<char>('0' + std::clamp(combined, 0, kFullWeight));
    }
    out = result;
}

bool ScaleCoversChord(const ScaleString& scale, const ScaleString& chord) {
    for (int pc = 0; pc < 12; ++pc)
        if (chord.text[4 + pc] == '9' && scale.text[4 + pc] < '5') return false;
    return true;
}

bool IsPitchUsableOverChord(const MusicStyle& style, int pitch, const char code[4]) {
    ScaleString weights;
    GetChordScaleWeights(style, code, weights);
    return WeightOf(weights, pitch) >= kUsableWeight;
}

int RandomChordScalePitch(const MusicStyle& style, const char code[4]) {
    ScaleString weights;
    GetChordScaleWeights(style, code, weights);
    int draw = 12;
    for (int i = 0; i < kMaxRandomDraws; ++i) {
        // Draws 1..12; 12 is weighed as C, and the result 84 is still inside 73..84.
        draw = RandomInRange(1, 12);
        // If no draw reaches full weight in 1000 tries, the last draw is returned anyway.
        if (WeightOf(weights, draw) == kFullWeight) break;
    }
    return draw + 72;
}

int RandomTopWeightPitch(const ScaleString& weights) {
    int top = 0;
    for (int pc = 0; pc < 12; ++pc)
        top = std::max(top, PitchClassWeight(weights, pc));
    for (int i = 0; i < kMaxRandomDraws; ++i) {
        int pc = RandomInRange(0, 11);
        if (PitchClassWeight(weights, pc) == top) return pc;
    }
    // After the random tries, the lowest pitch class holding the top digit is taken, so a result
    // is always found.
    for (int pc = 0; pc < 12; ++pc)
        if (PitchClassWeight(weights, pc) == top) return pc;
    return 0;
}

int StepPitchToChordWeight(const MusicStyle& style, const ChordRecord& chord, int pitch, int step,
                           int threshold) {
    if (pitch < 1) return 0;
    ScaleString weights;
    GetChordScaleWeights(style, chord.code.text, weights);
    int p = std::min(pitch, 127);
    step = BoundedStep(step);
    // With step 0 the loop does not move. A move that would leave 0..127 stops it, returning the
    // last pitch even below the threshold. From 60 with step 1 and threshold 8, a 61 that weighs 9
    // returns 61.
    for (int move = 0; move < 12 && WeightOf(weights, p) < threshold; ++move) {
        int next = p + step;
        if (next < 0 || next > 127) break;
        p = next;
    }
    return p;
}

int StepPitchToChordWeightInRange(const MusicStyle& style, const ChordRecord& chord, int pitch,
                                  int step, int threshold, int part) {
    if (pitch <= 0) return 0;
    int magnitude = std::abs(BoundedStep(step));
    // Tries upward first, then downward; if neither lands in the part's range, the original pitch
    // capped at 127 is returned.
    int up = StepPitchToChordWeight(style, chord, pitch, magnitude, threshold);
    if (IsInPartRange(style, up, part)) return up;
    int down = StepPitchToChordWeight(style, chord, pitch, -magnitude, threshold);
    if (IsInPartRange(style, down, part)) return down;
    return std::min(pitch, 127);
}

int StepPitchToKeyScale(const MusicStyle& style, int pitch, int step) {
    if (pitch < 1) return 0;
    ScaleString notes;
    OwnScaleNotes(style, notes);
    int p = std::min(pitch, 127);
    // A zero step could never reach a scale note, so the pitch is returned as is.
    if (step == 0) return p;
    step = BoundedStep(step);
    // Each move changes the pitch until an edge stops it, so 128 moves are
    // more than enough.
    for (int move = 0; move < 128 && WeightOf(notes, p) < kKeyScaleWeight; ++move) {
        // Reaching 0 or 127 ends the search even on a low-weight pitch.
        p = std::clamp(p + step, 0, 127);
        if (p == 0 || p == 127) break;
    }
    return p;
}

int StepPitchToC7Scale(const MusicStyle& style, int pitch, int step) {
    ScaleString weights;
    GetChordScaleWeights(style, "CMPs", weights);
    int p = std::clamp(pitch, 0, 127);
    step = BoundedStep(step);
    int found = p;
    for (int move = 0; move <= 12; ++move) {
        int candidate = p + move * step;
        // Candidates are not clamped here, but WeightOf takes them modulo 12. From 60 with step 2,
        // if 62 weighs 6 the result is 64. If none qualifies, the result is pitch + step.
        if (WeightOf(weights, candidate) >= kBluesWeight) {
            found = candidate;
            break;
        }
    }
    return std::clamp(found + step, 0, 127);
}

bool IsInPartRange(const MusicStyle& style, int pitch, int part) {
    // A pitch of 0 or below, or a part without settings, always counts as in range.
    if (pitch <= 0) return true;
    const MelodySettings* settings = PartSettings(style, part);
    if (!settings) return true;
    return settings->lowerLimit <= pitch && pitch <= settings->upperLimit;
}

bool ClampToPartRange(const MusicStyle& style, int& pitch, int part) {
    // Pitches below 12 or above 127 are set to 0 and reported as fine; others are tested without
    // change.
    if (pitch < 12 || pitch > 127) {
        pitch = 0;
        return true;
    }
    return IsInPartRange(style, pitch, part);
}

void FoldIntoPartRange(const MusicStyle& style, int part, int& pitch) {
    if (pitch < 1) return;
    const MelodySettings* settings = PartSettings(style, part);
    int p = std::min(pitch, 127);
    if (settings) {
        // MIDI limits give the same folds; limits outside 0..127 are held to
        // it so that every loop below ends within a few dozen moves.
        int low = std::clamp(settings->lowerLimit, 0, 127);
        int high = std::clamp(settings->upperLimit, 0, 127);
        // Width taken in 64 bits so extreme limits cannot overflow. With limits 48..84, pitch 30
        // becomes 42, then 54.
        if (static_cast<std::int64_t>(settings->upperLimit) - settings->lowerLimit > 19) {
            while (p < low)
                p += 12;
            while (p > high)
                p -= 12;
        } else {
            while (p < low)
                p += RandomInRange(1, 3);
            while (p > high)
                p -= RandomInRange(1, 3);
        }
    }
    pitch = std::clamp(p, 0, 127);
}

bool IsFlatDegree(int pitch) {
    int pc = PositiveMod12(pitch);
    // Pitch classes 3 and 10 are always flat; 8 is flat one time in three.
    if (pc == 3 || pc == 10) return true;
    return pc == 8 && RandomInRange(1, 3) == 1;
}

int ApplyTension(const MusicStyle& style, int pitch, int flag, const ChordRecord& chord,
                 int previousPitch, int length, int part) {
    const MelodySettings* settings = PartSettings(style, part);
    if (!settings) return pitch;
    // Start of the pitch's octave: 67 gives 60.
    int base = pitch - PositiveMod12(pitch);
    // Within three semitones of the previous pitch, computed in 64 bits.
    auto near = [&](int p) { return std::abs(std::int64_t{p} - previousPitch) <= 3; };
    if (settings->tension == 2) {
        // Flag 0 always tries the tensions; any other flag tries them one time in five. Candidates
        // are the ninth over the root, the seventh and the fifth plus two, in the pitch's octave,
        // and the first near one wins.
        if (flag == 0 || RandomInRange(1, 5) == 1) {
            for (int candidate : {base + (chord.root + 14) % 12, base + chord.seventh % 12,
                                  base + (chord.fifth + 2) % 12})
                if (near(candidate)) return candidate;
        }
        return pitch;
    }
    // Blue notes only apply to notes of length 96 or less.
    if (settings->tension == 1 && length <= 96) {
        int prevClass = PositiveMod12(previousPitch);
        // After a pitch on class 3 or 10 above 24, half the time the note falls one semitone below
        // it.
        if (previousPitch > 24 && (prevClass == 3 || prevClass == 10) && RandomInRange(1, 2) == 1)
            return previousPitch - 1;
        bool minorSeventh = chord.seventh != 0 && PositiveMod12(chord.seventh - chord.root) == 10 &&
                            PositiveMod12(pitch) == chord.seventh % 12;
        // A pitch that is the chord's minor seventh is left alone; otherwise there is a chance of
        // one in "dissonance" of moving to a near 10, 8 or 3 of its octave.
        if (RandomInRange(1, settings->dissonance) == 1 && !minorSeventh) {
            for (int candidate : {base + 10, base + 8, base + 3})
                if (near(candidate)) return candidate;
        }
    }
    return pitch;
}

int TempoToClass(int bpm) {
    if (bpm < 30) return 8;
    if (bpm < 50) return 7;
    if (bpm < 70) return 6;
    if (bpm < 90) return 5;
    if (bpm >= 110 && bpm <= 129) return 3;
    if (bpm >= 130 && bpm <= 149) return 2;
    if (bpm >= 150 && bpm <= 169) return 1;
    // Tempos of 90..109 and 170 and above fall to class 4; so does 100.
    return 4;
}

int ClassToTempo(int tempoClass) {
    switch (tempoClass) {
        case 1:
            return 160;
        case 2:
            return 140;
        case 3:
            return 120;
        case 5:
            return 80;
        case 6:
            return 60;
        case 7:
            return 40;
        case 8:
            return 20;
        default:
            // Each class gives a tempo in its own band, so 120 maps back to class 3; any other
            // class, 4 included, gives 100.
            return 100;
    }
}

int DensityToRestClass(int density) {
    // Density shares the tempo bands: 100 gives class 4.
    return TempoToClass(density);
}

int RestClassToDensity(int restClass) {
    return ClassToTempo(restClass);
}
