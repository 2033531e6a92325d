/*
 * Works with four-letter chord codes (root, third, fifth and seventh letter) and with the tones of
 * a chord record. Root letters map to pitch classes and move by semitones. Each code gets a
 * 16-character weight entry, and the code table lays all entries out in ChordTableIndex order. A
 * ChordRecord built from a harmony structure entry puts its root in 60..71 and its bass two
 * octaves lower or on the fixed bass. It places its third and seventh in an octave drawn through
 * RandomInRange, can snap every tone to a full-weight scale pitch, and adds the on-chord digits to
 * the bass. The remaining members step, fold and test pitches against the record's tones by pitch
 * class.
 */
#include "compose/chord_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "compose/chord_weight_table.h"
#include "compose/chord_weights.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// A letter's index is its pitch class: 'C' is 0, 'd' is 1 and 'B' is 11.
constexpr char kRootLetters[] = "CdDeEFgGaAbB";
// The letter orders fix each code's place in the weight table, which holds 12 * 3 * 3 * 6 = 648
// codes.
constexpr char kThirdLetters[] = "Mm4";
constexpr char kFifthLetters[] = "PAd";
constexpr char kSeventhLetters[] = "Ssdo69";

// Third, fifth and seventh pitches lie in 60..83 after the octave placement.
constexpr int kToneLow = 60;
// The range spans two octaves. A root in 60..71 plus a third of 3..5 always lands inside it.
constexpr int kToneHigh = 83;
// The placement draws until the tone lies in 60..83; with 1 or 3 in 1..3 the
// first kind of draw always fits, so this bound is never reached in practice.
constexpr int kMaxPlacementDraws = 1000;
// Harmony pattern that keeps the third at its plain interval.
constexpr int kPlainThirdPattern = 47;

// C++ keeps the dividend's sign, so -1 % 12 is -1 and this returns 11.
int PositiveMod12(int value) {
    int m = value % 12;
    return m < 0 ? m + 12 : m;
}

// strchr also finds the terminator, so without this check '\0' would give the string's length
// instead of -1.
int IndexIn(const char* letters, char c) {
    if (c == '\0') return -1;
    const char* p = std::strchr(letters, c);
    return p ? static_cast<int>(p - letters) : -1;
}

// Wraps around the twelve letters, so 'B' (11) moved up 1 gives 'C'. A letter not in the table
// comes back unchanged.
char RootMovedBy(char letter, int semitones) {
    int index = IndexIn(kRootLetters, letter);
    if (index < 0) return letter;
    return kRootLetters[PositiveMod12(index + semitones)];
}

// Interval of the third letter: -1 for no third, 0 for an unknown letter.
int ThirdInterval(char letter) {
    switch (letter) {
        case 'o':
            return -1;
        case '4':
            return 5;
        case 'M':
            return 4;
        case 'm':
            return 3;
        default:
            ShowErrorMessage(kThirdNoteError);
            return 0;
    }
}

// Interval of the fifth letter: -1 for no fifth; an unknown letter reports
// and gives the root itself.
int FifthInterval(char letter) {
    switch (letter) {
        case 'C':
            return -1;
        case 'A':
            return 8;
        case 'P':
            return 7;
        case 'd':
            return 6;
        default:
            ShowErrorMessage(kFifthNoteError);
            return 0;
    }
}

// '9' lies an octave and two semitones above the root and 'o' a full octave. 'd' means no seventh.
int SeventhInterval(char letter) {
    switch (letter) {
        case 'd':
            return -1;
        case 's':
            return 10;
        case 'S':
            return 11;
        case '6':
            return 9;
        case '9':
            return 14;
        case 'o':
            return 12;
        default:
            ShowErrorMessage(kSeventhNoteError);
            return 0;
    }
}

// Draws the octave of a tone: choice 2 of RandomInRange(1, 3) takes the
// shifted pitch, 1 and 3 the plain one, until the tone lies in 60..83.
int PlaceTone(int plain, int shift) {
    // With plain 76 (root 71 plus 5) and shift 12, a draw of 2 gives 88, which is out of range.
    // The loop then returns 76 only on draws of 1 or 3.
    for (int draw = 0; draw < kMaxPlacementDraws; ++draw) {
        int tone = RandomInRange(1, 3) == 2 ? plain + shift : plain;
        if (tone >= kToneLow && tone <= kToneHigh) return tone;
    }
    // After the last draw, the plain pitch wins if it fits; otherwise the shifted one is returned
    // even when it is out of range.
    return plain >= kToneLow && plain <= kToneHigh ? plain : plain + shift;
}

int DigitValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// 0 marks an absent tone and stays 0. A move that would leave 1..255 keeps the tone, so the byte
// never wraps.
std::uint8_t MoveTone(std::uint8_t tone, int step) {
    if (tone == 0) return 0;
    int moved = tone + step;
    return moved < 1 || moved > 255 ? tone : static_cast<std::uint8_t>(moved);
}

// Keeps a pitch in 0..127 by whole octaves.
int IntoMidiRange(int pitch) {
    while (pitch > 127)
        pitch -= 12;
    while (pitch < 0)
        pitch += 12;
    return pitch;
}

}  // namespace

// ---- Root letters ----

int RootLetterToPitchClass(char letter) {
    // An unknown letter gives 0, the same as 'C'; IsRootLetter is what tells them apart.
    int index = IndexIn(kRootLetters, letter);
    return index < 0 ? 0 : index;
}

char PitchClassToRootLetter(int pitchClass) {
    return kRootLetters[((pitchClass % 12) + 12) % 12];
}

bool IsRootLetter(char letter) {
    return IndexIn(kRootLetters, letter) >= 0;
}

char RootUpSemitone(char letter) {
    return RootMovedBy(letter, 1);
}
char RootDownSemitone(char letter) {
    return RootMovedBy(letter, -1);
}
char RootUpFourth(char letter) {
    return RootMovedBy(letter, 5);
}
char RootUpFifth(char letter) {
    return RootMovedBy(letter, 7);
}

bool SameChordCode(const char* a, const char* b) {
    // Exactly four bytes are compared, so neither code needs a terminator.
    return std::memcmp(a, b, 4) == 0;
}

// ---- Pitch folding ----

void FoldPitchIntoRange(int& pitch, int low, int high) {
    // Far-off pitches and limits fold in one step each; a MIDI pitch and a
    // MIDI range give what stepping by octaves gives.
    std::int64_t p = std::clamp(pitch, 0, 127);
    // The limits are 64-bit so that the ceiling divisions below cannot overflow near the int
    // limits. For example, pitch 100 with limits 48..72: (28 + 11) / 12 = 3 octaves down gives 64.
    std::int64_t lo = low, hi = high;
    if (p > hi) p -= 12 * ((p - hi + 11) / 12);
    if (p < lo) p += 12 * ((lo - p + 11) / 12);
    // When the limits lie outside 0..127, these loops put the pitch back into MIDI range even if
    // that leaves it outside low..high.
    while (p > 127)
        p -= 12;
    while (p < 0)
        p += 12;
    pitch = static_cast<int>(p);
}

void FoldChordPitchesIntoRange(int& root, int& bass, int& third, int& fifth, int& seventh, int low,
                               int high) {
    // Each pitch folds on its own, so the order of the tones can change.
    for (int* p : {&root, &bass, &third, &fifth, &seventh})
        FoldPitchIntoRange(*p, low, high);
}

// ---- Chord weight table ----

void BuildChordWeightEntry(const char code[4], char out[16]) {
    // The entry is the code followed by 12 digits indexed by pitch class from C, with no
    // terminator. For example, "CMPs" gives "CMPs900090090050": '9' at 0, 4 and 7, and '5' at 10.
    std::memcpy(out, code, 4);
    std::memset(out + 4, '0', 12);
    char* digits = out + 4;
    int root = RootLetterToPitchClass(code[0]);
    auto set = [&](int interval, char digit) { digits[PositiveMod12(root + interval)] = digit; };
    set(0, '9');
    // A third letter not listed, such as 'o', marks nothing and leaves the digits '0'.
    switch (code[1]) {
        case '4':
            set(5, '9');
            break;
        case 'M':
            set(4, '9');
            break;
        case 'm':
            set(3, '9');
            break;
        default:
            break;
    }
    switch (code[2]) {
        case 'A':
            set(8, '9');
            break;
        case 'P':
            set(7, '9');
            break;
        case 'd':
            set(6, '9');
            break;
        default:
            break;
    }
    // '9' marks the pitch class two above the root. 'd' and 'o' add no mark.
    switch (code[3]) {
        case '6':
            set(9, '5');
            break;
        case '9':
            set(2, '4');
            break;
        case 'S':
            set(11, '4');
            break;
        case 's':
            set(10, '5');
            break;
        default:
            break;
    }
}

void BuildChordCodeTable(char (&table)[kChordWeightTableSize]) {
    std::memset(table, 0, sizeof table);
    char* out = table;
    for (char root : std::string_view(kRootLetters))
        for (char third : std::string_view(kThirdLetters))
            for (char fifth : std::string_view(kFifthLetters))
                for (char seventh : std::string_view(kSeventhLetters)) {
                    const char code[4] = {root, third, fifth, seventh};
                    BuildChordWeightEntry(code, out);
                    // The loops run root, third, fifth, seventh from outer to inner, which is the
                    // order of ChordTableIndex, so a code's entry starts at ChordTableIndex(code)
                    // * kChordTableEntrySize.
                    std::memcpy(out + 16, "|\r\n", 3);
                    out += kChordTableEntrySize;
                }
    *out = '\0';
}

// Gives 0..647. For example, "DmP9" gives ((2 * 3 + 1) * 3 + 0) * 6 + 5 = 131. Any letter missing
// from its table gives -1.
int ChordTableIndex(const char code[4]) {
    int root = IndexIn(kRootLetters, code[0]);
    int third = IndexIn(kThirdLetters, code[1]);
    int fifth = IndexIn(kFifthLetters, code[2]);
    int seventh = IndexIn(kSeventhLetters, code[3]);
    if (root < 0 || third < 0 || fifth < 0 || seventh < 0) return -1;
    return ((root * 3 + third) * 3 + fifth) * 6 + seventh;
}

// ---- Chord records ----

ChordRecord::ChordRecord(const MusicStyle& style, const HarmonyStructureEntry& entry,
                         const char* onChord, int fixedBassPitch) {
    code = entry.chord;
    // Only the first two characters of a non-empty on-chord are kept.
    if (onChord && onChord[0] != '\0') {
        onChordText[0] = onChord[0];
        onChordText[1] = onChord[1];
    }
    source = entry;
    length = entry.Length();

    const char* letters = code.text;
    int rootPitch = 0;
    if (IsRootLetter(letters[0])) {
        rootPitch = 60 + RootLetterToPitchClass(letters[0]);
    } else if (letters[0] != 'N') {
        ShowErrorMessage(kRootNoteError);
    }
    // The intervals are read before the rootless return, so unknown letters are reported even for
    // a chord without a root.
    int thirdInterval = ThirdInterval(letters[1]);
    int fifthInterval = FifthInterval(letters[2]);
    int seventhInterval = SeventhInterval(letters[3]);
    // A chord without a root has no tones at all: nothing is drawn.
    if (rootPitch == 0) return;

    root = static_cast<std::uint8_t>(rootPitch);
    // For example, root 62 gives bass 38 unless the style's fixed bass setting applies.
    bass = static_cast<std::uint8_t>(style.fixedBass == kFixedBassSetting ? fixedBassPitch
                                                                          : rootPitch - 24);
    if (thirdInterval >= 0) {
        int plain = rootPitch + thirdInterval;
        // For example, root 71 with 'm' gives plain 74; the shifted 86 never fits, so the third is
        // 74. Root 60 with 'M' gives 64 or, on a draw of 2, 76.
        third = static_cast<std::uint8_t>(
            style.harmonyPattern == kPlainThirdPattern ? plain : PlaceTone(plain, 12));
    }
    if (fifthInterval >= 0) fifth = static_cast<std::uint8_t>(rootPitch + fifthInterval);
    // For example, root 71 with '9' gives 85, out of range, so the seventh is always 73.
    if (seventhInterval >= 0)
        seventh = static_cast<std::uint8_t>(PlaceTone(rootPitch + seventhInterval, -12));

    // The snap runs before the on-chord offset, so the offset bass is not snapped.
    if (style.adjustToChordTone == 1) AdjustToChordTone(style);
    if (onChordText[0] != '\0') {
        // The two digits form a number 0..99: "12" raises the bass an octave.
        int offset = DigitValue(onChordText[0]) * 10 + DigitValue(onChordText[1]);
        bass = static_cast<std::uint8_t>(bass + offset);
    }
}

void ChordRecord::TransposeDown() {
    for (std::uint8_t* tone : {&root, &bass, &third, &fifth, &seventh})
        *tone = MoveTone(*tone, -1);
    // The root letter follows the tones, so the code keeps naming the transposed chord.
    code.text[0] = RootDownSemitone(code.text[0]);
}

void ChordRecord::TransposeUp() {
    for (std::uint8_t* tone : {&root, &bass, &third, &fifth, &seventh})
        *tone = MoveTone(*tone, 1);
    code.text[0] = RootUpSemitone(code.text[0]);
}

// Returns the first pitch at or above the given one whose weight reaches kChordScaleWeight, or 0
// when none is found before 127.
int ChordRecord::StepPitchUpToScale(const ScaleString& weights, int pitch) {
    int p = std::clamp(pitch, 0, 127);
    // Twelve semitones pass every pitch class once.
    for (int move = 0; move <= 12 && p <= 127; ++move, ++p)
        if (WeightOf(weights, p) >= kChordScaleWeight) return p;
    return 0;
}

bool ChordRecord::MatchesAny(int pitch, std::initializer_list<std::uint8_t> tones) const {
    int pc = PositiveMod12(pitch);
    for (std::uint8_t tone : tones)
        if (tone % 12 == pc) return true;
    return false;
}

void ChordRecord::StepToTone(int& pitch, int step, bool withSeventh) const {
    // A rootless chord or a pitch outside MIDI range gives 0.
    if (root == 0 || pitch < 0 || pitch > 127) {
        pitch = 0;
        return;
    }
    if (step == 0) return;
    // A step of more than 128 leaves the keys at once, as one of 128 does.
    step = std::clamp(step, -128, 128);
    auto isTarget = [&](int p) {
        return withSeventh ? MatchesAny(p, {root, third, fifth, seventh})
                           : MatchesAny(p, {root, third, fifth});
    };
    // The root's class comes within 12 moves of one semitone; larger steps
    // may never reach a tone and give up as leaving the range does.
    for (int move = 0; move <= 12; ++move) {
        if (isTarget(pitch)) return;
        pitch += step;
        if (pitch < 0 || pitch > 127) break;
    }
    pitch = 0;
}

void ChordRecord::StepToChordTone(int& pitch, int step) const {
    StepToTone(pitch, step, true);
}

void ChordRecord::StepToTriadTone(int& pitch, int step) const {
    StepToTone(pitch, step, false);
}

int ChordRecord::NearestChordTone(int pitch) const {
    int p = std::clamp(pitch, 0, 127);
    int best = 0;
    bool first = true;
    for (std::uint8_t tone : {root, bass, third, fifth, seventh}) {
        // d is the signed class distance in -5..6. Ties keep the earlier tone in the order root,
        // bass, third, fifth, seventh. For example, pitch 65 with C, E and G gives -5, -5, -1 and
        // 2, so the result is 64.
        int d = PositiveMod12(tone - p);
        if (d > 6) d -= 12;
        if (first || std::abs(d) < std::abs(best)) best = d;
        first = false;
    }
    // The nearest tone by class, the octave chosen to stay a MIDI pitch.
    return IntoMidiRange(p + best);
}

void ChordRecord::NearestTriadTone(int& pitch, int preferUpper) const {
    // For example, a C major triad from 62 gives 64 up and 60 down, each 2 away, so preferUpper
    // decides. If both directions fail, pitch becomes 0.
    int up = pitch, down = pitch;
    StepToTriadTone(up, 1);
    StepToTriadTone(down, -1);
    // A direction that ran out of the range (0) is no candidate.
    if (up == 0) {
        pitch = down;
    } else if (down == 0) {
        pitch = up;
    } else {
        int du = up - pitch, dd = pitch - down;
        if (du < dd) {
            pitch = up;
        } else if (dd < du) {
            pitch = down;
        } else {
            pitch = preferUpper < 1 ? down : up;
        }
    }
}

bool ChordRecord::IsSeventhPitch(int pitch) const {
    return MatchesAny(pitch, {seventh});
}

bool ChordRecord::IsTriadPitch(int pitch) const {
    return MatchesAny(pitch, {root, third, fifth});
}

bool ChordRecord::IsChordTone(int pitch) const {
    return MatchesAny(pitch, {root, third, fifth, seventh});
}

bool ChordRecord::IsDominantSeventh() const {
    // Any root qualifies; only the major third, perfect fifth and 's' (10 semitones) are checked.
    return code.text[1] == 'M' && code.text[2] == 'P' && code.text[3] == 's';
}

int ChordRecord::StepPitchToFullWeight(const ScaleString& weights, int pitch) {
    int p = std::clamp(pitch, 0, 127);
    // Moves up at most 11 semitones. If no pitch of full weight is found, the pitch 11 above is
    // returned, folded into MIDI range.
    for (int move = 0; move < 12 && WeightOf(weights, p) != kFullWeight; ++move)
        ++p;
    return IntoMidiRange(p);
}

int ChordRecord::ScaleWeightOf(const MusicStyle& style, int pitch) const {
    ScaleString weights;
    // The weights are rebuilt from the code on each call.
    GetChordScaleWeights(style, code.text, weights);
    return WeightOf(weights, pitch);
}

void ChordRecord::AdjustToChordTone(const MusicStyle& style) {
    ScaleString weights;
    GetChordScaleWeights(style, code.text, weights);
    // Each of the five tones moves up, never down, to a pitch of full weight for this chord's
    // scale.
    for (std::uint8_t* tone : {&root, &bass, &third, &fifth, &seventh})
        *tone = static_cast<std::uint8_t>(StepPitchToFullWeight(weights, *tone));
}
