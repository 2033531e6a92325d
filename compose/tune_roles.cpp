// The role passes of TuneStructure, run in order after either analysis. All
// products of counts are taken in 64-bit arithmetic: the counts of a long
// tune times the factors below do not fit 32 bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "compose/tune_structure.h"

namespace {

using Row = TuneStructure::Row;

long long At(const Row& row, int c) {
    return row[static_cast<std::size_t>(c)];
}

}  // namespace

// The melody is chosen first, as a musician names the tune, and the other
// roles are given around it: no pass after this one can make the tune the
// bass or the harmony.
void TuneStructure::RunRolePasses() {
    const int tune = FindTheTune();
    if (tune >= 0) {
        role[static_cast<std::size_t>(tune)] = tune_role::kMelody;
        melodyList[0] = tune;
        melodyCount = 1;
    }
    AssignFirstRoles();
    if (bassCount == 0) SearchBass();
    if (harmonyCount == 0) AssignHarmonyByChordRatio();
    MakeOtherCandidatesObbligatos();
    FillHarmony();
    MakeEverythingHarmony();
}

// How much a channel's top line sounds like the tune of the song:
// - its notes, a note under a higher line of another channel (an inner
//   voice, a tune under a pad) counting a fifth;
// - times the share of the channel's notes the line holds: a part that
//   strikes chords weighs little, a legato line whose notes ring a little
//   into the next keeps them all;
// - halved for one note a bar (a pad) and less, full from two a bar;
// - from a quarter to full by how many of its moves are steps: a tune
//   moves mostly by steps, a broken chord by thirds and more;
// - halved for a program that plays no tune, quartered in the bass
//   register.
double TuneStructure::TuneWeight(int c) const {
    const auto line = static_cast<double>(At(lineNotes, c));
    const auto notes = static_cast<double>(At(highNotes, c) + At(lowNotes, c));
    if (line <= 0 || notes <= 0) return 0;
    double weight = line - 0.9 * static_cast<double>(At(lineCovered, c));
    weight *= line / notes;
    weight *= std::min(1.0, line / static_cast<double>(std::max(At(lineBars, c), 1LL)) / 2);
    weight *= 0.25 + 0.75 * static_cast<double>(At(lineSteps, c)) / std::max(line - 1, 1.0);
    if (!IsMelodicProgram(program[static_cast<std::size_t>(c)])) weight *= 0.5;
    if (2 * At(lowNotes, c) > At(highNotes, c) + At(lowNotes, c)) weight *= 0.25;
    return weight;
}

// Whether the channel's top line plays as a tune where it plays: two notes
// or more a bar it sounds in, in an eighth of the bars at least; no pad's
// long notes and no handful of notes.
bool TuneStructure::LineCarriesTheTune(int c) const {
    const long long bars = At(lineBars, c);
    return bars > 0 && At(lineNotes, c) >= 2 * bars && 8 * bars >= barCount;
}

// The channel of the tune: of the channels whose track name says so and
// whose line carries the tune, else of every channel with notes, the one
// whose line weighs most, the lower channel on a tie; -1 with no melodic
// channel.
int TuneStructure::FindTheTune() const {
    for (bool byName : {true, false}) {
        int best = -1;
        double bestWeight = 0;
        for (int c = 0; c < kChannels; ++c) {
            const auto sc = static_cast<std::size_t>(c);
            if (used[sc] != 1 || role[sc] == tune_role::kDrums || At(lineNotes, c) <= 0) continue;
            if (byName && (namedMelody[sc] != 1 || !LineCarriesTheTune(c))) continue;
            const double weight = TuneWeight(c);
            if (best < 0 || weight > bestWeight) {
                best = c;
                bestWeight = weight;
            }
        }
        if (best >= 0) return best;
    }
    return -1;
}

// A melody candidate joins the list while it has room; once full, it takes
// each place after the tune's whose channel it outdoes in short notes and
// smoothness.
void TuneStructure::OfferMelodyCandidate(int i) {
    const auto si = static_cast<std::size_t>(i);
    if (melodyCount < kMaxMelodies) {
        role[si] = tune_role::kMelody;
        melodyList[static_cast<std::size_t>(melodyCount++)] = i;
        return;
    }
    for (std::size_t place = 1; place < kMaxMelodies; ++place) {
        const int r = melodyList[place];
        const long long stepsI = At(steps, i), stepsR = At(steps, r);
        if (2 * At(veryShortNotes, i) < At(shortNotes, r) + At(veryShortNotes, r)) continue;
        if (stepsI <= 0) continue;
        const bool smoother = stepsR == 0 || (At(leaps, i) / stepsI < At(leaps, r) / stepsR &&
                                              stepsR + At(leaps, r) < stepsI + At(leaps, i));
        if (!smoother) continue;
        role[si] = tune_role::kMelody;
        role[static_cast<std::size_t>(r)] = tune_role::kUndefined;
        melodyList[place] = i;
    }
}

bool TuneStructure::QualifiesAsHarmony(int i) const {
    const long long low = At(lowNotes, i), high = At(highNotes, i);
    const long long total = At(singleNotes, i) + At(chordNotes, i);
    if (2 * low < high) {
        if (At(singleNotes, i) < At(chordNotes, i)) return true;
        for (int j = 0; j < kChannels; ++j) {
            if (j == i || j == kDrumChannel) continue;
            if (At(chordNotes, j) + At(singleNotes, j) >= total) return false;
        }
        return true;
    }
    return low < high && high <= 2 * low && 4LL * barCount < total &&
           At(singleNotes, i) < 3 * At(chordNotes, i);
}

// Bass, further melody candidates and harmony from the figures of each
// channel without a role.
void TuneStructure::AssignFirstRoles() {
    for (int i = 0; i < kChannels; ++i) {
        const auto si = static_cast<std::size_t>(i);
        if (used[si] != 1 || role[si] != tune_role::kUndefined) continue;
        const long long chord = At(chordNotes, i), single = At(singleNotes, i);
        const long long low = At(lowNotes, i), high = At(highNotes, i);
        if (IsBassProgram(program[si]) && 10 * high < low && 10 * chord < single) {
            role[si] = tune_role::kBass;
            ++bassCount;
        }
        if (6 * chord < single && role[si] != tune_role::kBass && 3 * low < high &&
            IsMelodicProgram(program[si]))
            OfferMelodyCandidate(i);
        if (IsChordalProgram(program[si]) && role[si] != tune_role::kMelody &&
            QualifiesAsHarmony(i)) {
            role[si] = tune_role::kHarmony;
            ++harmonyCount;
        }
    }
}

// With no bass yet: the lowest, most single-noted free channel becomes the
// bass.
void TuneStructure::SearchBass() {
    for (long long n = 10; n >= 1; --n) {
        for (int j = 0; j < kChannels; ++j) {
            const auto sj = static_cast<std::size_t>(j);
            if (j == kDrumChannel || used[sj] != 1 || role[sj] != tune_role::kUndefined) continue;
            if (n * At(highNotes, j) < At(lowNotes, j) &&
                n * At(chordNotes, j) < At(singleNotes, j)) {
                role[sj] = tune_role::kBass;
                return;
            }
        }
    }
    for (int j = 0; j < kChannels; ++j) {
        const auto sj = static_cast<std::size_t>(j);
        if (used[sj] == 1 && role[sj] == tune_role::kUndefined &&
            At(chordNotes, j) < At(singleNotes, j)) {
            role[sj] = tune_role::kBass;
            return;
        }
    }
}

// With no harmony yet: chordal free channels become harmony unless another
// free channel plays more chord notes per single note. A channel without
// single notes has no ratio to compare and takes the role like the others.
void TuneStructure::AssignHarmonyByChordRatio() {
    for (int i = 0; i < kChannels; ++i) {
        const auto si = static_cast<std::size_t>(i);
        if (!IsChordalProgram(program[si]) || role[si] != tune_role::kUndefined) continue;
        bool outdone = false;
        if (At(singleNotes, i) != 0) {
            const long long ratio = At(chordNotes, i) / At(singleNotes, i);
            for (int j = 0; j < kChannels && !outdone; ++j) {
                const auto sj = static_cast<std::size_t>(j);
                if (j == i || j == kDrumChannel || role[sj] != tune_role::kUndefined ||
                    At(singleNotes, j) == 0)
                    continue;
                outdone = At(chordNotes, j) / At(singleNotes, j) > ratio;
            }
        }
        if (outdone) continue;
        role[si] = tune_role::kHarmony;
        ++harmonyCount;
    }
}

// The melody candidates other than the tune play obbligatos.
void TuneStructure::MakeOtherCandidatesObbligatos() {
    for (int k = 1; k < melodyCount && k < kMaxMelodies; ++k) {
        const auto listed = static_cast<std::size_t>(melodyList[static_cast<std::size_t>(k)]);
        if (role[listed] == tune_role::kMelody && static_cast<int>(listed) != melodyList[0])
            role[listed] = tune_role::kObbligato;
    }
}

// Free chordal channels with more notes than bars play harmony.
void TuneStructure::FillHarmony() {
    for (int c = 0; c < kChannels; ++c) {
        const auto sc = static_cast<std::size_t>(c);
        if (role[sc] == tune_role::kUndefined &&
            barCount < At(singleNotes, c) + At(chordNotes, c) && IsChordalProgram(program[sc]))
            role[sc] = tune_role::kHarmony;
    }
}

// With neither bass nor harmony, every used channel but the melody
// becomes harmony.
void TuneStructure::MakeEverythingHarmony() {
    if (usedChannelCount <= 1) return;
    for (int c = 0; c < kChannels; ++c) {
        const auto sc = static_cast<std::size_t>(c);
        if (used[sc] == 1 && (role[sc] == tune_role::kBass || role[sc] == tune_role::kHarmony))
            return;
    }
    for (int c = 0; c < kChannels; ++c) {
        const auto sc = static_cast<std::size_t>(c);
        if (used[sc] == 1 && role[sc] != tune_role::kMelody) role[sc] = tune_role::kHarmony;
    }
}
