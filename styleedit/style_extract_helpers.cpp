// The readings a style extraction takes from the material's track; see
// style_extract.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "compose/chord_name_ctl.h"
#include "midi/midi_event.h"
#include "midi/track_data.h"
#include "styleedit/style_extract.h"

namespace {

// Pitch 60 is the low/high split: a channel whose mean note is below it reads as low, and on the
// folded kit a note below it becomes 35 and any other note becomes 38.
constexpr int kMiddleC = 60;
// ControllerValueAtBar returns this when no matching controller change comes at or before the
// bar's start.
constexpr int kDefaultControllerValue = 64;
// ClassifyChordVariety reads only the first 80 chord names, however many there are.
constexpr int kVarietyLookAt = 80;
constexpr int kBankSelect = 0;
constexpr int kDrumBank = 127;
constexpr int kFoldedKitProgram = 50;  // a kit whose notes fold onto kick and snare
// Drum notes outside 35..81 are moved to 35 before a row is found for them, and each row's
// pnInterval is its note minus 35.
constexpr int kLowestDrumNote = 35;
constexpr int kHighestDrumNote = 81;

// A note that sounds: with a length, on the channel.
bool IsSoundingNote(const MidiEvent* e, int channel) {
    return e->IsNoteWithLength() && e->length > 0 && e->channel == channel;
}

std::string_view NameOf(const ChordNameEntry& entry) {
    // The name ends at the first NUL or at the entry's full size, whichever comes first, so an
    // entry filled to the end is read only up to its size.
    return std::string_view(entry.data(), strnlen(entry.data(), entry.size()));
}

// The interval class of a step between two pitches.
int IntervalClass(int semitones) {
    // The sign is dropped, so 60 to 67 and 67 to 60 are both 7 semitones and both class 4. A step
    // of 0 or of more than 12 falls in class 0, and exactly 12 falls in class 7, so the result
    // always indexes the 8-entry tables.
    const int d = std::abs(semitones);
    if (d == 0 || d > 12) return 0;
    if (d <= 2) return 1;
    if (d <= 4) return 2;
    if (d == 5) return 3;
    if (d <= 7) return 4;
    if (d <= 9) return 5;
    if (d <= 11) return 6;
    return 7;
}

// Chord degrees in the order a note is compared with them.
enum Degree : int { kRoot, kNinth, kThird, kFourth, kFifth, kSixth, kSeventh, kNoDegree };
// Seven degrees plus kNoDegree, which is the size of kDegreeRows.
constexpr int kDegrees = 8;

// The grid row marked for a note of each degree. Harmony grids pick the low or the high row by the
// note's pitch against a split; other kinds always use one row.
struct DegreeRows {
    int harmonyLow, harmonyHigh, other;
};
constexpr DegreeRows kDegreeRows[kDegrees] = {
    {2, 9, 2},   // root
    {3, 10, 3},  // ninth (root + 2)
    {4, 11, 4},  // third
    {5, 12, 5},  // fourth (root + 5)
    {6, 13, 6},  // fifth
    {0, 7, 7},   // sixth (fifth + 2)
    {1, 8, 8},   // seventh
    {2, 2, 2},   // none of them
};

// The first degree of the chord the pitch class sounds; none for no chord.
Degree DegreeOf(int pitch, const ChordNameCtl& chord) {
    // A tone of 0 or below matches nothing, so a chord without a third, fifth or seventh skips
    // those tests. With root 60 and third 64, pitch 76 has class 4, misses the root (0) and the
    // ninth (2), and is taken as the third before the fifth is tested.
    if (chord.IsNoChord()) return kNoDegree;
    const int pc = pitch % 12;
    const auto is = [pc](int tone) { return tone > 0 && tone % 12 == pc; };
    if (is(chord.root)) return kRoot;
    if (is(chord.root + 2)) return kNinth;
    if (is(chord.third)) return kThird;
    if (is(chord.root + 5)) return kFourth;
    if (is(chord.fifth)) return kFifth;
    // The sixth is tested only when a fifth exists, because fifth + 2 would otherwise still be a
    // positive tone and match pitch class 2.
    if (chord.fifth > 0 && is(chord.fifth + 2)) return kSixth;
    if (is(chord.seventh)) return kSeventh;
    return kNoDegree;
}

// Sixths and sevenths split at the mean itself, and other degrees split an octave above it. With
// mean 60, a harmony third at pitch 70 is below 72 and goes to row 4, while at 74 it goes to row
// 11.
int RowOf(ChordGridKind kind, Degree degree, int pitch, int mean) {
    const DegreeRows& rows = kDegreeRows[degree];
    if (kind != ChordGridKind::kHarmony) return rows.other;
    const int split = degree == kSixth || degree == kSeventh ? mean : mean + 12;
    return pitch < split ? rows.harmonyLow : rows.harmonyHigh;
}

}  // namespace

void ExtractionMaterial::Report(ErrorCode code) {
    // Each error code is shown at most once per material; later reports of a code already in shown
    // are dropped.
    if (std::find(shown.begin(), shown.end(), code) != shown.end()) return;
    shown.push_back(code);
    ShowErrorMessage(code);
}

int ExtractionMaterial::StepTicks() const {
    // The step is division / 3 for triplet material and division / 4 otherwise: with division 480
    // that is 160 or 120 ticks. It is kept at 1 or more because callers divide tick offsets by it.
    return std::max(1, triplet ? division / 3 : division / 4);
}

int IsChannelMeanPitchLow(int channel, const MidiTrackData& track) {
    long long sum = 0, count = 0;
    for (const MidiEvent* e : track.Events()) {
        if (!IsSoundingNote(e, channel)) continue;
        sum += e->note;
        ++count;
    }
    // Comparing the sum with 60 * count tests the mean without dividing. Notes 55 and 62 sum to
    // 117, which is below 120, so the result is -1. A channel without sounding notes gives 0.
    return count > 0 && sum < kMiddleC * count ? -1 : 0;
}

int ClassifyChordVariety(std::span<const ChordNameEntry> names) {
    std::set<std::string_view> distinct;
    const std::size_t looked = std::min<std::size_t>(names.size(), kVarietyLookAt);
    for (std::size_t i = 0; i < looked; ++i) {
        const std::string_view name = NameOf(names[i]);
        // Names starting with 'U' are skipped, and the set counts repeats once, so an empty name
        // counts as one distinct name.
        if (!name.empty() && name[0] == 'U') continue;
        distinct.insert(name);
    }
    const std::size_t n = distinct.size();
    // With 4 or 5 distinct names the result is 6, with 10 it is 4, and with 50 or more it is 1.
    if (n <= 3) return 7;  // "One Chord"
    if (n < 6) return 6;   // "Three Chords"
    if (n < 15) return 4;  // "Very Simple"
    if (n < 30) return 3;  // "Simple"
    if (n < 50) return 2;  // "Normal"
    return 1;              // "Complex"
}

int DetectTuneMode(std::span<const ChordNameEntry> names) {
    for (const ChordNameEntry& entry : names) {
        const std::string_view name = NameOf(entry);
        if (!name.empty() && name[0] == 'U') continue;
        // Only the first name not starting with 'U' decides: an 'm' as its second or third
        // character returns 2, anything else returns 1. With no such name the result is 1.
        const bool minor = (name.size() > 1 && name[1] == 'm') || (name.size() > 2 && name[2] == 'm');
        return minor ? 2 : 1;
    }
    return 1;
}

int DetectTripletFeel(const MidiTrackData& track, int division) {
    const long long half = std::max(1, division / 2);
    const long long third = std::max(1, division / 3);
    long long t = 0, onHalves = 0, onThirds = 0;
    for (const MidiEvent* e : track.Events()) {
        t += e->delta;
        if (t % half == 0) ++onHalves;
        if (t % third == 0) ++onThirds;
    }
    // Events are counted when their running time falls on a multiple of half a division or of a
    // third; a tie returns 3. With division 480 and times 0, 240 and 480, the halves count 3 and
    // the thirds count 2, so the result is 0.
    return onThirds < onHalves ? 0 : 3;
}

// Each step between consecutive sounding notes of the channel is counted by its class. The class
// of the earlier step is then scored as same or changed by whether the next step keeps that step's
// direction.
MelodyIntervalTable LearnMelodyIntervals(int channel, const MidiTrackData& track) {
    std::array<long long, 8> count{}, same{}, changed{};
    long long total = 0;
    int previous = -1, previousClass = -1;
    bool previousUp = false;
    for (const MidiEvent* e : track.Events()) {
        if (!IsSoundingNote(e, channel)) continue;
        if (previous >= 0) {
            const int cls = IntervalClass(e->note - previous);
            // A repeated note counts as not up, so it keeps the direction of a falling step.
            const bool up = e->note > previous;
            ++count[static_cast<std::size_t>(cls)];
            ++total;
            if (previousClass >= 0)
                ++(up == previousUp ? same : changed)[static_cast<std::size_t>(previousClass)];
            previousClass = cls;
            previousUp = up;
        }
        previous = e->note;
    }
    long long spread = 0;
    for (std::size_t k = 0; k < 8; ++k)
        spread += std::llabs(same[k] - changed[k]);
    MelodyIntervalTable table;
    for (std::size_t k = 0; k < 8; ++k) {
        // interval is 100 minus the class's percentage of all steps, so a common class gets a low
        // value: 3 of 12 steps gives 75. direction divides the class's same-minus-changed by twice
        // the total spread, which keeps it within -50..50.
        long long interval = total > 0 ? 100 - count[k] * 100 / total : 100;
        // Without a repeated or changed direction there is nothing to lean on.
        long long direction = spread > 0 ? (same[k] - changed[k]) * 100 / (2 * spread) : 0;
        if (interval < 0 || interval > 100 || direction < -50 || direction > 50)
            table.outOfRange = true;
        table.interval[k] = static_cast<std::int32_t>(std::clamp(interval, 0LL, 100LL));
        table.direction[k] = static_cast<std::int32_t>(std::clamp(direction, -50LL, 50LL));
    }
    return table;
}

// A bar is 4 * division ticks. Notes before tick 0 or past the last bar are dropped, a tie goes to
// the earliest bar, and a channel without notes gives bar 0. With division 480, a note at tick
// 2000 falls in bar 1.
int FindBusiestBar(int channel, const MidiTrackData& track, int division, int barCount) {
    if (barCount <= 0 || division <= 0) return 0;
    std::vector<int> notes(static_cast<std::size_t>(barCount), 0);
    const long long bar = 4LL * division;
    long long t = 0;
    for (const MidiEvent* e : track.Events()) {
        t += e->delta;
        if (!IsSoundingNote(e, channel) || t < 0 || t / bar >= barCount) continue;
        ++notes[static_cast<std::size_t>(t / bar)];
    }
    return static_cast<int>(std::max_element(notes.begin(), notes.end()) - notes.begin());
}

int ReadTempoMeta(const MidiTrackData& track, int previous) {
    // Each tempo with the ticks it holds for, up to the last note's end.
    std::vector<std::pair<int, long long>> held;
    int tempo = previous;
    bool any = false;
    long long t = 0, since = 0, end = 0;
    for (const MidiEvent* e : track.Events()) {
        t += e->delta;
        // A note's length stretches the end, so the last tempo holds until the last note stops
        // sounding and not only until its start.
        end = std::max(end, t + (e->IsNoteWithLength() ? std::max(e->length, 0) : 0));
        if (!e->IsMeta(meta_type::kTempo) || e->value <= 0) continue;
        // Ticks before the first positive tempo event are not counted for any tempo.
        if (any) held.push_back({tempo, t - since});
        tempo = e->value;
        since = t;
        any = true;
    }
    // Without a positive tempo event, the caller's tempo stands.
    if (!any) return previous;
    held.push_back({tempo, std::max(end, t) - since});
    // The tempo that holds for the middle of the song's time: a slowing at
    // the end, however many changes it takes, leaves the song's own tempo.
    std::sort(held.begin(), held.end());
    long long total = 0;
    for (const auto& [value, ticks] : held)
        total += ticks;
    long long sum = 0;
    for (const auto& [value, ticks] : held) {
        sum += ticks;
        // Entries that hold for 0 ticks, such as two tempo events on one tick, are passed over. If
        // every entry holds 0 ticks, the last tempo read is returned.
        if (ticks > 0 && 2 * sum >= total) return value;
    }
    return tempo;
}

// The last qualifying event decides, and -1 means none was found. A bank select of 127 on channel
// 0..15 names its channel, and a matching sysex maps its part byte: 0x11 gives channel 0, 0x19
// gives 8 and 0x1A gives 10.
int FindDrumChannel(const MidiTrackData& track) {
    static constexpr std::uint8_t kGsRhythmHead[5] = {0x41, 0x10, 0x42, 0x12, 0x40};
    int found = -1;
    for (const MidiEvent* e : track.Events()) {
        if (e->kind == event_kind::kControlChange && e->subtype == kBankSelect &&
            e->value == kDrumBank && e->channel >= 0 && e->channel < 16) {
            found = e->channel;
            continue;
        }
        // F0, a one-byte count, 41 10 42 12 40, the part, 15 and a non-zero map.
        const std::uint8_t* d = e->GetData();
        // The length check comes before any byte is read, so d[9] is within the data.
        if (!e->IsSysEx() || !d || e->DataLength() < 10 || d[0] != 0xF0 || d[1] >= 0x80 ||
            std::memcmp(d + 2, kGsRhythmHead, 5) != 0 || d[8] != 0x15 || d[9] == 0)
            continue;
        const int part = d[7];
        if (part >= 0x11 && part <= 0x19) found = part - 0x11;
        if (part >= 0x1A && part <= 0x1F) found = part - 0x10;
    }
    return found;
}

int ControllerValueAtBar(int channel, int bar, int controller, const MidiTrackData& track,
                         int division) {
    // With division 480, bar 2 starts at tick 3840. The last change of this controller on the
    // channel at or before that tick sets the value, clamped to 0..127.
    const long long start = static_cast<long long>(bar) * 4 * division;
    int value = kDefaultControllerValue;
    long long t = 0;
    for (const MidiEvent* e : track.Events()) {
        t += e->delta;
        // Controllers set on the bar line already hold for its notes.
        if (t > start) break;
        if (e->kind == event_kind::kControlChange && e->channel == channel &&
            e->subtype == controller)
            value = std::clamp(e->value, 0, 127);
    }
    return value;
}

ChordGridResult ExtractChordPatternGrid(ChordGridKind kind, int channel, int cell, GridPart& grid,
                                        ExtractionMaterial& material) {
    ChordGridResult result;
    if (!material.track) return result;
    ChordNameCtl chords[2];
    for (int k = 0; k < 2; ++k) {
        const long long at = static_cast<long long>(cell) + k;
        const bool known = at >= 0 && at < static_cast<long long>(material.names.size());
        // chords[0] is the cell's name and chords[1] the next cell's. A position outside the names
        // parses as an empty name.
        chords[k].Parse(known ? NameOf(material.names[static_cast<std::size_t>(at)]) : "");
    }
    // A cell spans 2 * division ticks, while the window runs BarTicks from the cell's start. Notes
    // in the first cell's span are read against chords[0], and later ones against chords[1].
    const long long start = static_cast<long long>(cell) * 2 * material.division;
    const long long end = start + material.BarTicks();
    const long long cellTicks = 2LL * material.division;
    long long t = 0, sum = 0, count = 0;
    for (const MidiEvent* e : material.track->Events()) {
        t += e->delta;
        if (t >= end) break;
        if (!IsSoundingNote(e, channel)) continue;
        sum += e->note;
        ++count;
        // The mean covers every sounding note so far, including those before start, and is rounded
        // down to a whole octave. Notes 62 and 67 give 129 / 2 = 64, which rounds down to 60.
        result.meanPitch = static_cast<int>(sum / count / 12 * 12);
        if (t < start) continue;
        long long step = (t - start) / material.StepTicks();
        // A note past the grid is reported once per material and marked on the last step.
        if (step >= kGridSteps) {
            material.Report(kChannelPatternError);
            step = kGridSteps - 1;
        }
        const ChordNameCtl& chord = chords[t - start < cellTicks ? 0 : 1];
        const int row = RowOf(kind, DegreeOf(e->note, chord), e->note, result.meanPitch);
        grid.Cell(row, static_cast<int>(step)) = 1;
        // marked counts notes, so two notes on one cell count twice.
        ++result.marked;
    }
    return result;
}

void ExtractDrumBarPattern(ExtractionMaterial& material, int bar, GridPart& grid, int channel,
                           DrumGridState& state) {
    if (!material.track) return;
    // kit follows the last program change on the channel, including those before the bar starts.
    const long long start = bar * material.BarTicks();
    const long long end = start + material.BarTicks();
    int kit = -1;
    long long t = 0;
    for (const MidiEvent* e : material.track->Events()) {
        t += e->delta;
        if (t >= end) break;
        if (e->channel != channel) continue;
        if (e->kind == event_kind::kProgramChange) kit = e->value;
        if (!e->IsNoteWithLength() || t < start) continue;
        long long step = (t - start) / material.StepTicks();
        if (step >= kGridSteps) {
            material.Report(kDrumPatternError);
            step = kGridSteps - 1;
        }
        int note = e->note;
        if (kit == kFoldedKitProgram) note = note < kMiddleC ? 35 : 38;
        // Kick and snare are noted before cymbals are skipped and before out-of-range notes are
        // moved to 35.
        if (note == 35 || note == 36) state.kick = true;
        if (note == 38 || note == 40) state.snare = true;
        if (note == 49 || note == 52 || note == 55 || note == 57) continue;  // cymbals
        if (note < kLowestDrumNote || note > kHighestDrumNote) note = kLowestDrumNote;
        // Rows are given in the order notes first appear in state.notes. A caller that passes the
        // same state bar after bar keeps each note on one row.
        auto found = std::find(state.notes.begin(), state.notes.end(), note);
        if (found == state.notes.end()) {
            // Notes beyond the grid's rows are left out.
            if (state.notes.size() >= static_cast<std::size_t>(kGridRows)) continue;
            grid.pnInterval[state.notes.size()] = note - kLowestDrumNote;
            found = state.notes.insert(state.notes.end(), note);
        }
        grid.Cell(static_cast<int>(found - state.notes.begin()), static_cast<int>(step)) = 1;
    }
}

int ClassifyScale(const ScaleString& scale, int tonic) {
    bool tone[12];
    int tones = 0;
    for (int i = 0; i < 12; ++i) {
        // Twelve characters from text offset 4 are read, rotated so that index 0 is the tonic; '9'
        // marks a tone. The double modulo brings a negative tonic such as -1 to 11.
        tone[i] = scale.text[4 + ((tonic % 12 + 12) % 12 + i) % 12] == '9';
        tones += tone[i] ? 1 : 0;
    }
    // More than 6 tones gives 1. Otherwise any two tones a semitone apart, including 11 next to 0,
    // give 3, and a scale without neighbouring tones gives 2.
    if (tones > 6) return 1;  // "Diatonic"
    for (int i = 0; i < 12; ++i)
        if (tone[i] && tone[(i + 1) % 12]) return 3;  // "CEFGB"
    return 2;                                         // "CDEGA"
}
