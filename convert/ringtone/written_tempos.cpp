#include "convert/ringtone/written_tempos.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "midi/midi_event.h"

namespace {

// Times in 1/(model division x file division) of a microsecond, where a
// model tick and a file tick both come out whole.
using Fine = __int128;

// A stretch of the tune under one tempo: where it starts in the model's
// ticks and the file's, the time each has reached there, and the model's
// tempo and the one the file's tempo field reads back as (µs a quarter).
struct TempoStretch {
    long long tick = 0;
    long long written = 0;
    Fine time = 0;
    Fine writtenTime = 0;
    int tempo = kDefaultTempo;
    int readBack = kDefaultTempo;
    // The same in 64 bits, where they fit, as nearly every real tune's do
    // (dividing in 128 bits costs many times more): how far the model's
    // time is ahead of the file's at the start, and the time of one model
    // tick and of one file tick.
    bool narrow = false;
    long long lead = 0;
    long long modelStep = 0;
    long long fileStep = 0;
};

// The nearest whole number to a / b (b > 0), halves up.
template <typename Int>
long long RoundedQuotient(Int a, Int b) {
    const Int twice = 2 * a + b;
    const Int q = twice / (2 * b);
    return static_cast<long long>(twice < 0 && q * 2 * b != twice ? q - 1 : q);
}

// Where 64 bits hold a and b with room for the rounding's doubling.
constexpr long long kNarrow = 1LL << 61;
bool Narrow(Fine v) {
    return v > -kNarrow && v < kNarrow;
}
bool Narrow(long long v) {
    return v > -kNarrow && v < kNarrow;
}

// The tempos of every track in time order (a track's own order at one
// tick); a later tempo at the same tick replaces the one before it.
std::vector<TempoStretch> StretchesOf(std::span<MobileTrackData* const> tracks,
                                      TempoReadBack readBack) {
    struct Found {
        long long tick;
        int value;
    };
    std::vector<Found> found;
    for (const MobileTrackData* t : tracks) {
        long long time = 0;
        for (int i = 0; t && i < t->Count(); ++i) {
            const MidiEvent& e = *t->Event(i);
            time += std::max(e.delta, 0);
            if (IsMobileControl(e, mobile_code::kTempo)) found.push_back({time, e.value});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.tick < b.tick; });
    std::vector<TempoStretch> stretches(1);
    for (const Found& f : found) {
        if (stretches.back().tick < f.tick) stretches.emplace_back();
        stretches.back() = {f.tick, 0, 0, 0, std::max(f.value, 1), readBack(f.value)};
    }
    return stretches;
}

// Where each stretch starts in the file: the file tick nearest the model's
// time there, counted on from where the file reached the stretch before.
void PlaceStretches(std::vector<TempoStretch>& stretches, Fine modelTick, Fine fileTick) {
    for (std::size_t k = 1; k < stretches.size(); ++k) {
        const TempoStretch& p = stretches[k - 1];
        TempoStretch& s = stretches[k];
        s.time = p.time + Fine{s.tick - p.tick} * p.tempo * modelTick;
        s.written = p.written + RoundedQuotient(s.time - p.writtenTime, fileTick * p.readBack);
        s.writtenTime = p.writtenTime + Fine{s.written - p.written} * p.readBack * fileTick;
    }
    for (TempoStretch& s : stretches) {
        const Fine lead = s.time - s.writtenTime;
        const Fine modelStep = s.tempo * modelTick;
        const Fine fileStep = fileTick * s.readBack;
        s.narrow = Narrow(lead) && Narrow(modelStep) && Narrow(fileStep);
        if (!s.narrow) continue;
        s.lead = static_cast<long long>(lead);
        s.modelStep = static_cast<long long>(modelStep);
        s.fileStep = static_cast<long long>(fileStep);
    }
}

// The file tick of a model tick within stretch s.
long long WrittenTick(const TempoStretch& s, long long tick, Fine modelTick, Fine fileTick) {
    // The stretch's own start is where its tempo stands.
    if (tick == s.tick) return s.written;
    long long ahead = 0;
    if (s.narrow && !__builtin_mul_overflow(tick - s.tick, s.modelStep, &ahead) &&
        !__builtin_add_overflow(ahead, s.lead, &ahead) && Narrow(ahead))
        return std::max(s.written, s.written + RoundedQuotient(ahead, s.fileStep));
    const Fine at = s.time + Fine{tick - s.tick} * s.tempo * modelTick;
    return std::max(s.written,
                    s.written + RoundedQuotient(at - s.writtenTime, fileTick * s.readBack));
}

}  // namespace

void RetimeForWrittenTempos(std::span<MobileTrackData* const> tracks, int modelDivision,
                            int fileDivision, TempoReadBack readBack) {
    if (tracks.empty() || modelDivision <= 0 || fileDivision <= 0) return;
    std::vector<TempoStretch> stretches = StretchesOf(tracks, readBack);
    // Ticks of the file's own length under tempos its bytes hold exactly
    // are already where they belong.
    if (modelDivision == fileDivision &&
        std::all_of(stretches.begin(), stretches.end(),
                    [](const TempoStretch& s) { return s.readBack == s.tempo; }))
        return;
    const Fine modelTick = fileDivision;
    const Fine fileTick = modelDivision;
    PlaceStretches(stretches, modelTick, fileTick);
    // Events come in time order, so the stretch of each is found by walking
    // on from the one before; a note's end walks on from its start.
    auto stretchOf = [&stretches](long long tick, std::size_t from) {
        while (from + 1 < stretches.size() && stretches[from + 1].tick <= tick)
            ++from;
        return from;
    };
    auto written = [&](long long tick, std::size_t k) {
        return WrittenTick(stretches[k], tick, modelTick, fileTick);
    };
    for (MobileTrackData* track : tracks) {
        long long from = 0;
        long long to = 0;
        std::size_t k = 0;
        for (int i = 0; track && i < track->Count(); ++i) {
            MidiEvent& e = *track->Event(i);
            from += std::max(e.delta, 0);
            k = stretchOf(from, k);
            const long long at = written(from, k);
            if (e.kind == mobile_kind::kNote && e.length > 0) {
                const long long end = from + e.length;
                e.length = static_cast<int>(
                    std::clamp<long long>(written(end, stretchOf(end, k)) - at, 1, INT_MAX));
            }
            e.delta = static_cast<int>(std::min<long long>(at - to, INT_MAX));
            to = at;
        }
    }
}
