/*
 * Generates a tune's chord progression at random under its style's settings. LayOutBlocks picks
 * how many blocks there are and how often each repeats in the block sequence. BuildOrdinaryBlocks
 * fills every block but the last from a time chart, choosing each next chord through
 * ChooseNextChord, and BuildLastBlock fills the last block with a cadence.
 * GenerateChordProgression runs these three in that order. BuildChordTimeline then lays the blocks
 * out, in sequence order, as the compose information's chord list, marking two key-change points
 * on the way. The chord being built on is kept in chordBuffer.currentChordCode, and each ordinary
 * block resets it to the working key's tonic.
 */
#include "compose/chord_progression.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "compose/chord_weights.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "core/utilities.h"
#include "style/key_setup.h"
#include "style/style_table.h"

namespace {

// Twelve root letters, one per semitone up from C, so a letter's index is the number of semitones
// above C that RootMovedBy counts with.
constexpr char kRootOrder[] = "CdDeEFgGaAbB";

// "Chord Progression" values with a meaning of their own.
constexpr int kRandomChords = 5;
constexpr int kBluesProgression = 6;
constexpr int kShortFixedForm = 7;
constexpr int kWalkTowardC = 9;
constexpr int kDescendingWalk = 10;
// "Chord Generation Method" values.
constexpr int kRuleBased = 1;
constexpr int kCustomChords = 8;

// A generated chart has four lengths; every slot after them is zero, which ends the chart.
constexpr int kGeneratedChartLengths = 4;
// How often each block is played when repeats are fixed, e.g. three blocks give the sequence 1 1 2
// 2 3 3.
constexpr int kLayoutRepeat = 2;
constexpr int kLayoutDrawBound = 1000;  // redraws of a block count below 2
// Redraws of a next chord whose root the key scale weights at 1 or less; after these the last draw
// stands.
constexpr int kScaleRootTries = 20;
constexpr int kCadenceTries = 4000;
// For the tries before this one, a cadence entry that starts on the previous chord is passed over;
// after it, such an entry may be taken.
constexpr int kCadenceAvoidTries = 2000;
// Draws per cadence chord; when none reaches the fitness threshold, the last draw is kept.
constexpr int kCadenceChordTries = 150;
// A weight no draw of 1..9 reaches.
constexpr int kNeverPasses = 0;

// ---- Small helpers ----

void CopyCode(char out[4], const char* code) {
    // Chord codes are exactly four bytes with no terminating NUL, so they are always copied by
    // length.
    std::memcpy(out, code, 4);
}

void CopyTonic(char out[4]) {
    CopyCode(out, WorkingKeySetup.tonicChord.text);
}

void SetCode(char out[4], char root, const char* letters) {
    out[0] = root;
    std::memcpy(out + 1, letters, 3);
}

// Wraps around the octave in either direction. For example, 'A' (index 9) moved by 5 gives (9 + 5
// + 12) % 12 = 2, which is 'D'; 'C' moved by -1 gives 11, which is 'B'. The NUL check is needed
// because strchr finds the string's terminator for '\0' and would not return null.
char RootMovedBy(char root, int semitones) {
    const char* p = std::strchr(kRootOrder, root);
    if (root == '\0' || p == nullptr) return root;
    return kRootOrder[((p - kRootOrder) + semitones % 12 + 12) % 12];
}

// The style's "Block Length" as the generator uses it: 4 for generated time
// charts, 0 (the time-chart files) for every other value. A value other than
// 0 or 4 is reported when report is set.
int EffectiveBlockLength(const MusicStyle& style, bool report) {
    const int blockLength = style.blockLength;
    if (blockLength == 0 || blockLength == 4) return blockLength;
    if (report) ShowErrorMessage(kInvalidChordBlockLength);
    return 0;
}

int Metre(const MusicStyle& style) {
    return style.timeSignature;
}

bool IsMajor(const MusicStyle& style) {
    return style.key == 1;
}

// Under any other scale value, BuildBlockChords redraws chords whose root the key scale weights
// low.
bool ScaleAcceptsEveryChord(const MusicStyle& style) {
    const int scale = style.scale;
    return scale == 1 || scale == 6 || scale == 7;
}

// Lengths are clamped to 0..65535 and split into two bytes, e.g. 768 becomes 0x03 and 0x00.
HarmonyStructureEntry MakeEntry(int length, const char code[4]) {
    HarmonyStructureEntry entry{};
    const int kept = std::clamp(length, 0, 0xFFFF);
    entry.lengthHigh = static_cast<std::uint8_t>(kept >> 8);
    entry.lengthLow = static_cast<std::uint8_t>(kept & 0xFF);
    std::memcpy(entry.chord.text, code, 4);
    return entry;
}

// Appends a chord event built from a ChordRecord of the code, the length and
// the two-digit on-chord text.
void AppendChord(const MusicStyle& style, NoteList& chords, const char code[4], int length,
                 const char* onChord, int fixedBassPitch) {
    const ChordRecord record(style, MakeEntry(length, code), onChord, fixedBassPitch);
    chords.AppendChord(&record);
}

// The on-chord text of an appended chord: "00", or with "On Chord" 1 at 1/4
// the fifth, the third or the seventh in the bass.
const char* OnChordText(const MusicStyle& style, const char code[4]) {
    // A bass note is taken only when style.onChord is 1 and a 1-in-4 draw succeeds; each of the
    // three choices then has a 1-in-3 chance. A choice whose code letter does not match still
    // gives "00".
    if (style.onChord != 1 || RandomInRange(1, 4) != 1) return "00";
    switch (RandomInRange(1, 3)) {
        case 1:
            return "07";
        case 2:
            return code[1] == 'M' ? "04" : code[1] == 'm' ? "03" : "00";
        default:
            return code[3] == 'S' ? "11" : code[3] == 's' ? "10" : "00";
    }
}

// One slot of the short fixed form and of one-chord-per-bar blocks.
int FixedFormLength(const MusicStyle& style) {
    switch (Metre(style)) {
        case kMetre44:
            return 768;
        case kMetre34:
            return 576;
        default:
            return 336;
    }
}

// The next chord after the current one by "Chord Progression".
void ChooseNextChord(MusicStyle& style, const char current[4], char out[4], int fixedBassPitch) {
    // Values 5, 9 and 10 use their own generators whatever the generation method is. Otherwise,
    // the rule-based method uses voice leading, except for the blues progression, which uses the
    // pattern text like every other method.
    switch (style.chordProgression) {
        case kRandomChords:
            RandomChordCode(out);
            return;
        case kWalkTowardC:
            NextChordFifthsWalk(current, out);
            return;
        case kDescendingWalk:
            NextChordDescending(style, current, out);
            return;
        default:
            break;
    }
    if (style.chordGenerationMethod == kRuleBased && style.chordProgression != kBluesProgression)
        NextChordByVoiceLeading(style, current, out, fixedBassPitch);
    else
        NextChordFromPatterns(style, current, out);
}

// Chance 2 in 3: the draw of 1..3 is not 3.
bool TwoInThree() {
    return RandomInRange(1, 3) <= 2;
}

struct PitchClasses {
    int pc[4];
};

// Seventh, fifth, third and root as pitch classes; a missing tone counts as
// C.
PitchClasses ChordPitchClasses(const ChordRecord& chord) {
    return {{chord.seventh % 12, chord.fifth % 12, chord.third % 12, chord.root % 12}};
}

// Counts the candidate's tones by their smallest distance (as plain
// differences of pitch classes) to any current tone: 0, 1 and 2.
void CountDistances(const PitchClasses& candidate, const PitchClasses& current, int counts[3]) {
    counts[0] = counts[1] = counts[2] = 0;
    for (int c : candidate.pc) {
        int nearest = 12;
        for (int t : current.pc)
            nearest = std::min(nearest, std::abs(c - t));
        if (nearest <= 2) ++counts[nearest];
    }
}

}  // namespace

// ---- The whole progression ----

void GenerateChordProgression(Composition& composition) {
    LayOutBlocks(composition);
    BuildOrdinaryBlocks(composition);
    BuildLastBlock(composition);
}

// Draws 1..top+2, where top+1 and top+2 give the fallback. For example, DrawWithBias(5, 13) draws
// from 1..15 and gives 5 for 14, 15 or a direct 5: 3 chances in 15.
int DrawWithBias(int fallback, int top) {
    const int r = RandomInRange(1, top + 2);
    return r <= top ? r : fallback;
}

// With chords in a block and a block length of 4, the count is (tuneLength - 2) / 8, e.g. 34 gives
// 4; otherwise the divisor is drawn from 4..6. A count of zero or less is reported and then
// clamped up to one block.
void LayOutBlocks(Composition& composition) {
    const MusicStyle& style = composition.style;
    const long long tuneLength = style.tuneLength;
    const bool fixedForm = style.chordProgression == kShortFixedForm;
    long long count = 0;
    if (fixedForm) {
        count = kHighestBlockNumber - 2;
    } else if (style.chordsInBlock != 0) {
        if (EffectiveBlockLength(style, true) == 4)
            count = (tuneLength - 2) / 4 / 2;
        else
            count = (tuneLength - 2) / RandomInRange(4, 6);
        if (count <= 0) ShowErrorMessage(kInvalidChordPattern);
    } else {
        // The bias draw gives 1 now and then; it is drawn again, a bounded
        // number of times.
        for (int draw = 0; draw < kLayoutDrawBound && count < 2; ++draw)
            count = tuneLength > 30 ? DrawWithBias(5, 13) : DrawWithBias(4, 12);
        count = std::max(count, 2LL);
    }
    // One block means a cadence block only; more than 200 have no lists.
    composition.info.blockCount = static_cast<int>(std::clamp(count, 1LL, 1LL * kMaxBlocks));

    // Repeats are fixed at 2 for the short fixed form or a nonzero block length; otherwise each
    // block draws its own. Once the sequence holds kMaxBlockSequence positions, later blocks get
    // none.
    const bool fixedRepeat = fixedForm || EffectiveBlockLength(style, false) != 0;
    int length = 0;
    for (int block = 1; block <= composition.info.blockCount; ++block) {
        int repeat = kLayoutRepeat;
        if (!fixedRepeat) repeat = tuneLength > 30 ? DrawWithBias(2, 4) : DrawWithBias(2, 3);
        for (int r = 0; r < repeat && length < kMaxBlockSequence; ++r)
            composition.info.blockSequence[length++] = block;
    }
    composition.info.blockSequenceLength = length;
}

// Every chart is zeroed first so that a chart ends at its first zero. List and chart k-1 belong to
// block k, and the last block is left for BuildLastBlock.
void BuildOrdinaryBlocks(Composition& composition) {
    ClearNoteListArray(composition.info.blockChords);
    for (int block = 0; block < kMaxBlocks; ++block)
        if (int* chart = composition.info.TimeChart(block))
            std::fill(chart, chart + kTimeChartSlots, 0);
    for (int block = 1; block < composition.info.blockCount; ++block) {
        int* chart = composition.info.TimeChart(block - 1);
        if (chart == nullptr) continue;
        BuildBlockChords(composition, *composition.info.blockChords[block - 1], chart);
    }
}

// In 4/4 each length is 192, 384, 576 or 768; in 3/4 it is 288 or 576. An unsupported metre is
// reported but still gets whole bars.
void GenerateTimeChart(const MusicStyle& style, int* lengths) {
    const int metre = Metre(style);
    const bool oneChordPerBar = style.chordsInBlock == 1;
    if (!oneChordPerBar && metre != kMetre44 && metre != kMetre34 && metre != kMetre78)
        ShowErrorMessage(kCantAddMetre);
    for (int i = 0; i < kGeneratedChartLengths; ++i) {
        if (oneChordPerBar)
            lengths[i] = TicksPerBar(metre);
        else if (metre == kMetre44)
            lengths[i] = RandomInRange(1, 4) * 192;
        else if (metre == kMetre34)
            lengths[i] = RandomInRange(1, 2) * 288;
        else
            lengths[i] = TicksPerBar(metre);  // 7/8, and a bar for any other metre
    }
    std::fill(lengths + kGeneratedChartLengths, lengths + kTimeChartSlots, 0);
}

void BuildBlockChords(Composition& composition, NoteList& chords, int* chart) {
    MusicStyle& style = composition.style;
    CopyTonic(composition.chordBuffer.currentChordCode);
    if (EffectiveBlockLength(style, true) == 4) {
        GenerateTimeChart(style, chart);
    } else {
        ReadLog log;
        ReadTimeChart(chart, TheKnowledgeBase.timeChartText, Metre(style), log);
        log.ShowAll();  // the generator tells what the chart held
    }

    const int progression = style.chordProgression;
    // Splitting a slot in two is only tried in 4/4 with scale 1 or 7.
    const bool splits = Metre(style) == kMetre44 && (style.scale == 1 || style.scale == 7);
    const bool passing = progression != kRandomChords && progression != kWalkTowardC &&
                         progression != kDescendingWalk &&
                         style.chordGenerationMethod == kRuleBased &&
                         progression != kBluesProgression && ScaleAcceptsEveryChord(style);
    ScaleString keyScale{};
    // keyScale is only filled when the scale restricts chords; it stays zeroed otherwise and is
    // not read.
    if (!ScaleAcceptsEveryChord(style)) GetScaleWeights(style, style.scale, keyScale);

    // The chart ends at its first 0 and keeps at least two zero slots after
    // it, so a split that passes one slot still lands inside the chart.
    int i = 0;
    while (i < kTimeChartSlots && chart[i] != 0) {
        char* current = composition.chordBuffer.currentChordCode;
        // In the short fixed form every slot is the tonic at the fixed slot length, whatever the
        // chart held.
        if (progression == kShortFixedForm) {
            CopyTonic(current);
            chart[i] = FixedFormLength(style);
        } else if (style.chordsInBlock == 1) {
            chart[i] = TicksPerBar(Metre(style));
        }

        bool split = false;
        if (splits) {
            const int slot = chart[i];
            // A slot of at least 384 ticks, e.g. 768, becomes two chords of 384: the first with
            // '4' in place of the code's second letter, the second as it was. Advancing two slots
            // skips the following chart slot.
            if (current[1] == 'M' && current[3] == 's' && RandomInRange(1, 3) == 1 && slot >= 384 &&
                progression != kBluesProgression && style.blockLength != 4) {
                char suspended[4];
                CopyCode(suspended, current);
                suspended[1] = '4';
                AppendChord(style, chords, suspended, slot / 2, "00", composition.fixedBassPitch);
                AppendChord(style, chords, current, slot / 2, "00", composition.fixedBassPitch);
                split = true;
            } else if (current[1] == 'M' && slot >= 384 && progression == kWalkTowardC &&
                       SameChordCode(current, WorkingKeySetup.tonicChord.text) &&
                       RandomInRange(1, 4) == 1) {
                AppendChord(style, chords, current, slot / 2, "00", composition.fixedBassPitch);
                // The changed code stays current, so the next chord is chosen from it.
                current[2] = 'A';
                AppendChord(style, chords, current, slot / 2, "00", composition.fixedBassPitch);
                split = true;
            }
        }
        if (split) {
            i += 2;
        } else {
            AppendChord(style, chords, current, chart[i], OnChordText(style, current),
                        composition.fixedBassPitch);
            i += 1;
        }

        char next[4];
        ChooseNextChord(style, current, next, composition.fixedBassPitch);
        // The redraw repeats while the drawn root's key-scale weight is 1 or less, at most
        // kScaleRootTries times.
        if (!ScaleAcceptsEveryChord(style))
            for (int more = 0;
                 more < kScaleRootTries && WeightOf(keyScale, RootLetterToPitchClass(next[0])) <= 1;
                 ++more)
                ChooseNextChord(style, current, next, composition.fixedBassPitch);
        CopyCode(current, next);

        // After advancing, if the slot now due is 96 or 192 ticks and another follows, a 1-in-4
        // draw puts a chord a semitone from the newly chosen one into that slot. The chosen chord
        // then takes the next slot on the following pass.
        if (passing && i + 1 < kTimeChartSlots && (chart[i] == 96 || chart[i] == 192) &&
            chart[i + 1] != 0 && RandomInRange(1, 4) == 1) {
            char approach[4];
            ApproachChordCode(current, approach);
            AppendChord(style, chords, approach, chart[i], "00", composition.fixedBassPitch);
            i += 1;
        }
    }
}

void BuildLastBlock(Composition& composition) {
    const int count = composition.info.blockCount;
    char previous[4];
    CopyTonic(previous);
    // The cadence starts from the last chord of the block before, or from the tonic when there is
    // one block or that block is empty.
    if (count > 1) {
        const NoteList& before = *composition.info.blockChords[count - 2];
        if (before.Count() > 0) CopyCode(previous, before.Event(before.Count() - 1)->chordCode);
    }
    int* chart = composition.info.TimeChart(count - 1);
    if (chart == nullptr) return;
    BuildCadenceBlock(composition.style, *composition.info.blockChords[count - 1], chart, previous,
                      composition.fixedBassPitch);
}

void BuildCadenceBlock(const MusicStyle& style, NoteList& chords, int* chart,
                       const char previous[4], int fixedBassPitch) {
    if (EffectiveBlockLength(style, true) == 4) {
        GenerateTimeChart(style, chart);
    } else {
        ReadLog log;
        ReadTimeChart(chart, TheKnowledgeBase.cadenceTimeChartText, Metre(style), log);
        log.ShowAll();  // the generator tells what the chart held
    }
    int count = 0;
    while (count < kTimeChartSlots && chart[count] != 0)
        ++count;
    if (style.chordsInBlock == 1)
        for (int k = 0; k < count; ++k)
            chart[k] = TicksPerBar(Metre(style));

    // One four-byte code per chart slot, plus one spare byte.
    auto run = std::make_unique<char[]>(4 * static_cast<std::size_t>(count) + 1);
    if (style.chordGenerationMethod == kRuleBased)
        GenerateCadenceRun(style, previous, count, run.get(), fixedBassPitch);
    else
        PickCadenceEntry(previous, count, run.get());
    for (int k = 0; k < count; ++k)
        AppendChord(style, chords, run.get() + 4 * k, chart[k], "00", fixedBassPitch);
}

// ---- Cadences ----

void PickCadenceEntry(const char previous[4], int count, char* run) {
    // Each try picks an entry of the cadence text as PickCountedEntry does:
    // entry k is the token after the count token and k - 1 entries. The
    // entries are read once up front, so a text without a fitting entry
    // costs its 4000 draws and no rescans. The token holds any entry whole,
    // so its length is never cut to a false chord count.
    const int entries = CountedEntryCount(TheKnowledgeBase.cadenceText);
    struct Entry {
        int start, length;
        bool avoid;  // starts on the previous chord
    };
    auto entry = std::make_unique<char[]>(kKnowledgeTextSize + 1);
    auto table = std::make_unique<Entry[]>(static_cast<std::size_t>(std::max(entries, 1)));
    int position = 0, length = 0;
    // The first token read is the count token, which is skipped; each later read leaves position
    // at the start of the next entry.
    ReadKnowledgeToken(TheKnowledgeBase.cadenceText, entry.get(), kKnowledgeTextSize + 1, length,
                       position);
    for (int k = 0; k < entries; ++k) {
        const int start = position;
        ReadKnowledgeToken(TheKnowledgeBase.cadenceText, entry.get(), kKnowledgeTextSize + 1,
                           length, position);
        // An entry is flagged when its first code equals the previous chord, so the cadence would
        // repeat that chord.
        table[k] = {start, length, length >= 4 && SameChordCode(entry.get(), previous)};
    }

    for (int tries = 1; tries <= kCadenceTries && entries > 0; ++tries) {
        const Entry& picked = table[RandomInRange(1, entries) - 1];
        // Only an entry of exactly four characters per slot fits, e.g. a 12-character entry for a
        // 3-slot chart.
        if (picked.length / 4 != count) continue;
        if (count > 0 && picked.avoid && tries < kCadenceAvoidTries) continue;
        position = picked.start;
        ReadKnowledgeToken(TheKnowledgeBase.cadenceText, entry.get(), kKnowledgeTextSize + 1,
                           length, position);
        std::memcpy(run, entry.get(), 4 * static_cast<std::size_t>(count));
        return;
    }
    // When no entry fits within the tries, every slot becomes the tonic.
    for (int k = 0; k < count; ++k)
        CopyTonic(run + 4 * k);
}

void GenerateCadenceRun(const MusicStyle& style, const char previous[4], int count, char* run,
                        int fixedBassPitch) {
    char last[4];
    CopyCode(last, previous);
    for (int k = 0; k < count; ++k) {
        // Each chord is chosen from the one just chosen, so the run is a chain starting at
        // previous.
        NextCadenceChord(style, last, run + 4 * k, fixedBassPitch);
        CopyCode(last, run + 4 * k);
    }
}

// The chord fitness a drawn chord needs under the style's "Chord
// Progression": 5, 6 and 7 for 1, 2 and 3, else 8. The cadence also takes 7
// for the walk toward C.
static int FitnessThreshold(const MusicStyle& style, bool walkTowardCAsThree) {
    switch (style.chordProgression) {
        case 1:
            return 5;
        case 2:
            return 6;
        case 3:
            return 7;
        case kWalkTowardC:
            return walkTowardCAsThree ? 7 : 8;
        default:
            return 8;
    }
}

void NextCadenceChord(const MusicStyle& style, const char previous[4], char out[4],
                      int fixedBassPitch) {
    const int threshold = FitnessThreshold(style, true);
    const char root = previous[0];
    for (int tries = 0; tries < kCadenceChordTries; ++tries) {
        // Example: previous "GMPs" moves the root up 5 semitones to C and gives "CMPS" or "CmPs",
        // one each in two draws. Any code not matched below gives the tonic.
        if (previous[1] == 'M' && previous[3] == 's') {
            SetCode(out, RootMovedBy(root, 5), RandomInRange(1, 2) == 1 ? "MPS" : "mPs");
        } else if (previous[1] == 'M' && previous[3] == 'S') {
            switch (RandomInRange(1, 3)) {
                case 1:
                    SetCode(out, RootMovedBy(root, 2), "mPs");
                    break;
                case 2:
                    SetCode(out, RootMovedBy(root, 5), "MPS");
                    break;
                default:
                    SetCode(out, RootMovedBy(root, 2), "MPs");
                    break;
            }
        } else if (previous[1] == 'm' && previous[3] == 's') {
            SetCode(out, RootMovedBy(root, 5), "MPs");
        } else {
            CopyTonic(out);
        }
        const ChordRecord candidate(style, MakeEntry(0, out), nullptr, fixedBassPitch);
        if (ChordFitness(style, candidate) >= threshold) return;
    }
}

// ---- Next chord ----

int DegreeFitness(const MusicStyle& style, int pitch) {
    // Pitch classes 1, 3 and 10 score 0; 6 and 8 score 1 in a major key and 2 otherwise; every
    // other pitch class scores 2. The four tones of a chord therefore sum to at most 8.
    switch (((pitch % 12) + 12) % 12) {
        case 1:
        case 3:
        case 10:
            return 0;
        case 6:
        case 8:
            return IsMajor(style) ? 1 : 2;
        default:
            return 2;
    }
}

int ChordFitness(const MusicStyle& style, const ChordRecord& chord) {
    return DegreeFitness(style, chord.seventh) + DegreeFitness(style, chord.fifth) +
           DegreeFitness(style, chord.third) + DegreeFitness(style, chord.root);
}

void RandomChordCode(char out[4]) {
    out[0] = kRootOrder[RandomInRange(1, 12) - 1];
    out[1] = RandomInRange(1, 2) == 1 ? 'M' : 'm';
    // One draw in three forces 'm' and 'd' into the code, whatever the first draw gave; otherwise
    // the third letter is 'P'.
    if (RandomInRange(1, 3) == 2) {
        out[1] = 'm';
        out[2] = 'd';
    } else {
        out[2] = 'P';
    }
    out[3] = RandomInRange(1, 2) == 1 ? 'S' : 's';
}

void NextChordFromPatterns(MusicStyle& style, const char current[4], char out[4]) {
    char targets[kNextChordSlots][4];
    int weights[kNextChordSlots];
    int count = 0;
    char token[kPatternEntrySize + 1];
    int length = 0, position = 0;
    // Collects up to kNextChordSlots pattern entries whose first four characters equal the current
    // code; the four characters after them are the target.
    for (bool atEnd = false; !atEnd && count < kNextChordSlots;) {
        atEnd =
            ReadKnowledgeToken(TheKnowledgeBase.patternText, token, sizeof token, length, position);
        if (length < 4 || !SameChordCode(token, current)) continue;
        // A to-code cut short by the token's end keeps NULs in its place.
        char to[4] = {};
        for (int k = 0; k < 4 && 4 + k < length; ++k)
            to[k] = token[4 + k];
        CopyCode(targets[count], to);
        weights[count] = PatternEntryWeight(token, length);
        ++count;
    }
    // With no matching entry, the tonic is set at weight 0, which no bar passes, so out keeps the
    // tonic set below.
    if (count == 0) {
        CopyTonic(targets[0]);
        weights[0] = kNeverPasses;
        count = 1;
    }

    int lowest = 1;
    switch (style.chordProgression) {
        case 1:
            lowest = 1;
            break;
        case 2:
            lowest = 3;
            break;
        case 3:
        case kBluesProgression:
        case kWalkTowardC:
            lowest = 4;
            break;
        case 4:
        case kShortFixedForm:
            lowest = 5;
            break;
        default:
            // An unknown value is reported, and the style is changed to 3 for every later call.
            ShowErrorMessage(kChordProgressionError);
            style.chordProgression = 3;
            lowest = 1;
            break;
    }

    CopyTonic(out);
    for (int tries = 0; tries < kKnowledgeSearchTries; ++tries) {
        const int k = std::min(RandomInRange(0, count - 1), kNextChordSlots - 1);
        const int bar = RandomInRange(lowest, 9);
        // An entry passes when its weight reaches the bar. For example, with progression 2 the bar
        // is 3..9, so weight 6 passes on 4 of 7 draws.
        if (weights[k] >= bar) {
            CopyCode(out, targets[k]);
            break;
        }
    }
    // This happens when the accepted target was cut short and its first byte stayed NUL.
    if (out[0] == '\0') {
        // An entry without a to-code gives no chord: the tonic stands in.
        ShowErrorMessage(kPatternResultError);
        CopyTonic(out);
    }
}

void NextChordByVoiceLeading(const MusicStyle& style, const char current[4], char out[4],
                             int fixedBassPitch) {
    const int threshold = FitnessThreshold(style, false);
    const ChordRecord currentChord(style, MakeEntry(0, current), nullptr, fixedBassPitch);
    const PitchClasses currentTones = ChordPitchClasses(currentChord);
    const bool currentDominant = current[1] == 'M' && current[3] == 's';

    char lastFit[4];
    CopyTonic(lastFit);
    for (int tries = 0; tries < kKnowledgeSearchTries; ++tries) {
        char candidate[4];
        RandomChordCode(candidate);
        // One draw in four makes the candidate's root take the letters "mds". Otherwise the root
        // may be moved 7 or 5 semitones from the current root, each move having a 1-in-2 chance of
        // fixed letters.
        if (RandomInRange(1, 4) == 1) {
            SetCode(candidate, candidate[0], "mds");
        } else if (RandomInRange(1, 3) == 1) {
            candidate[0] = RootMovedBy(current[0], 7);
            if (RandomInRange(1, 2) == 1) SetCode(candidate, candidate[0], "MPs");
        } else if (RandomInRange(1, 3) == 1) {
            candidate[0] = RootMovedBy(current[0], 5);
            if (RandomInRange(1, 2) == 1) SetCode(candidate, candidate[0], "MPS");
        }
        const ChordRecord chord(style, MakeEntry(0, candidate), nullptr, fixedBassPitch);
        // The fitness bar is drawn anew from threshold..8 for each candidate, so higher thresholds
        // pass fewer chords.
        if (ChordFitness(style, chord) < RandomInRange(threshold, 8)) continue;
        CopyCode(lastFit, candidate);

        int counts[3];
        CountDistances(ChordPitchClasses(chord), currentTones, counts);
        int score = counts[1] == 1 || counts[1] == 3 ? 1 : 0;
        if (currentDominant) ++score;
        if ((candidate[1] == 'M' && candidate[3] == 'S') ||
            (candidate[1] == 'm' && candidate[3] == 's'))
            ++score;
        bool accept = counts[2] == 3;
        if (!accept && counts[0] == 3) accept = RandomInRange(1, 2) == 1;
        if (!accept && counts[0] == 2) ++score;
        // Example: counts {2, 1, 1} give 1 for a single one-step tone and 1 more for two shared
        // tones, so the score is 2 and the candidate is taken.
        if (accept || score > 1) {
            CopyCode(out, candidate);
            return;
        }
    }
    // No candidate was accepted: the last one that passed the fitness test,
    // or the tonic when none did.
    CopyCode(out, lastFit);
}

void NextChordFifthsWalk(const char current[4], char out[4]) {
    char root = current[0];
    // Each known root gets its own move first; if that draw fails, it falls through to the general
    // moves of 5, 9, 7 or 3 semitones. The result always has 'M' and 'P'.
    if (root == 'D' && RandomInRange(1, 2) == 1) {
        root = 'G';
    } else if (root == 'G' && TwoInThree()) {
        root = 'C';
    } else if (root == 'C' && RandomInRange(1, 3) == 1) {
        root = 'D';
    } else if (RandomInRange(1, 2) == 1) {
        root = RootMovedBy(root, 5);
    } else if (RandomInRange(1, 3) == 1) {
        root = RootMovedBy(root, 9);
    } else if (RandomInRange(1, 2) == 1) {
        root = RootMovedBy(root, 7);
    } else {
        root = RootMovedBy(root, 3);
    }
    char seventh;
    switch (root) {
        case 'C':
            seventh = RandomInRange(1, 4) == 1 ? 's' : 'S';
            break;
        case 'D':
            seventh = RandomInRange(1, 5) == 1 ? 'S' : 's';
            break;
        case 'G':
            seventh = RandomInRange(1, 6) == 1 ? 'S' : 's';
            break;
        default:
            seventh = RandomInRange(1, 2) == 1 ? 'S' : 's';
            break;
    }
    out[0] = root;
    out[1] = 'M';
    out[2] = 'P';
    out[3] = seventh;
}

void NextChordDescending(const MusicStyle& style, const char current[4], char out[4]) {
    const char* kept = nullptr;
    switch (current[0]) {
        case 'A':
            kept = "GMPS";
            break;
        case 'E':
            kept = IsMajor(style) ? "CMPS" : "AmPs";
            break;
        case 'F':
            kept = "EMPs";
            break;
        case 'G':
            kept = "FMPS";
            break;
        default:
            break;
    }
    // From A, E, F or G a fixed next chord is taken 2 times in 3; otherwise each of the four codes
    // is drawn with equal chance, since 1..8 maps twice onto each.
    if (kept != nullptr && TwoInThree()) {
        CopyCode(out, kept);
        return;
    }
    static const char* const kDraws[4] = {"GMPS", "FMPS", "EMPs", "AmPs"};
    CopyCode(out, kDraws[(RandomInRange(1, 8) - 1) % 4]);
}

void ApproachChordCode(const char current[4], char out[4]) {
    CopyCode(out, current);
    // Keeps all letters and moves only the root a semitone up or down.
    out[0] = RootMovedBy(current[0], RandomInRange(1, 2) == 1 ? 1 : -1);
}

// ---- The chord list ----

namespace {

// The shift of a key change at the chord list as it stands: a fourth above
// the root of a dominant seventh that ends it, else (or when that is no
// shift) a random one.
int KeyChangeShiftHere(const ComposeInformation& info) {
    const int count = info.chordCount;
    if (count > 0) {
        const ChordRecord& last = *info.chords[count - 1];
        if (last.IsDominantSeventh()) {
            // Example: a last chord on D (2) gives a shift of 7; a last chord on G (7) gives 0, so
            // a random shift is used instead. The random shift is 1..11 and is never 0.
            const int shift = (RootLetterToPitchClass(last.code.text[0]) + 5) % 12;
            if (shift != 0) return shift;
        }
    }
    return RandomInRange(1, 11);
}

int NumberOfText(const char text[2]) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    // "07" gives 7; a character that is not a digit counts as 0.
    return digit(text[0]) * 10 + digit(text[1]);
}

}  // namespace

int BuildChordTimeline(Composition& composition) {
    composition.info.ClearChords();
    // Key changes fall at sequence positions 2..4 and 5..8. A position past the end of the
    // sequence is never reached, so its point keeps shift 0 and chord index -1.
    const int late = RandomInRange(5, 8);
    const int early = RandomInRange(2, 4);
    composition.keyChanges.blocks[0] = early;
    composition.keyChanges.blocks[1] = late;
    for (int point = 0; point < 2; ++point) {
        composition.keyChanges.shift[point] = 0;
        composition.keyChanges.chordIndex[point] = -1;
    }

    bool full = false;
    const int positions = std::clamp(composition.info.blockSequenceLength, 0, kMaxBlockSequence);
    for (int p = 0; p < positions && !full; ++p) {
        const int block = composition.info.blockSequence[p];
        if (block < 1 || block > kMaxBlocks) {
            ShowErrorMessage(kInvalidChordProgression);
            continue;
        }
        const NoteList& chords = *composition.info.blockChords[block - 1];
        // One report when the list is full; the rest of the tune is left
        // out, key-change points included, so that the closing tonic still
        // fits.
        full = chords.Count() > 0 && composition.info.chordCount >= kTimelineChordLimit;
        if (full) break;
        for (int point = 0; point < 2; ++point) {
            if (p != composition.keyChanges.blocks[point]) continue;
            // The shift is taken from the chords laid out so far, and the index is that of this
            // block's first chord.
            composition.keyChanges.shift[point] = KeyChangeShiftHere(composition.info);
            composition.keyChanges.chordIndex[point] = composition.info.chordCount;
        }
        for (int e = 0; e < chords.Count(); ++e) {
            full = composition.info.chordCount >= kTimelineChordLimit;
            if (full) break;
            const NoteEvent& event = *chords.Event(e);
            composition.info.AddChord(composition.style, MakeEntry(event.length, event.chordCode),
                                      NumberOfText(event.numberText), composition.fixedBassPitch);
        }
    }
    if (full) ComposeInformation::ErrorMsg();
    // Except with custom chords, a tonic of two bars closes the tune.
    if (composition.style.chordGenerationMethod != kCustomChords) {
        char tonic[4];
        CopyTonic(tonic);
        composition.info.AddChord(composition.style,
                                  MakeEntry(2 * TicksPerBar(Metre(composition.style)), tonic), 0,
                                  composition.fixedBassPitch);
    }
    // The tune's length in 96-tick beats, rounded down.
    return composition.info.TotalChordLength() / 96;
}

int KeyChangeFirstChordNumber(const Composition& composition, int point) {
    if (point < 0 || point > 1 || composition.keyChanges.chordIndex[point] < 0) return 0;
    // Chord numbers here are 1-based; 0 stands for an invalid point or one the timeline never
    // reached.
    return composition.keyChanges.chordIndex[point] + 1;
}
