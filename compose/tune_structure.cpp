#include "compose/tune_structure.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/conversion_services.h"
#include "midi/f0_data.h"
#include "midi/midi_event.h"
#include "midi/mobile_subtypes.h"
#include "midi/track_data.h"

namespace {

constexpr CodeText kErrorTable[] = {
    {tnst::kCannotSwapDrum, "Can not swap drum channel!"},
    {tnst::kChannelOperation, "Error occured in channel operation!"},
};
constexpr ClassReporter kReporter("TNST", kErrorTable, "Error occurred in TuneStructure!");

struct ProgramRange {
    int first;
    int last;
};

// Programs of instruments that play chords.
constexpr ProgramRange kChordalPrograms[] = {
    {0, 13}, {15, 30}, {40, 46}, {48, 89}, {93, 98}, {100, 100}, {104, 111},
};
// Programs of instruments that carry a melody.
constexpr ProgramRange kMelodicPrograms[] = {
    {0, 8},  {10, 13}, {15, 27}, {29, 30},   {40, 44},
    {46, 46}, {48, 89}, {93, 98}, {100, 100}, {104, 111},
};
// Programs of instruments that may play the bass: the melodic ones and the
// basses.
constexpr ProgramRange kBassPrograms[] = {
    {0, 8},  {10, 13}, {15, 27}, {29, 30},   {32, 44},
    {46, 46}, {48, 89}, {93, 98}, {100, 100}, {104, 111},
};

template <std::size_t N>
bool InRanges(const ProgramRange (&ranges)[N], int program) {
    for (const ProgramRange& r : ranges)
        if (program >= r.first && program <= r.last) return true;
    return false;
}

// Lowest pitch counted as high.
constexpr int kHighPitch = 48;
// Notes further than this from the previous one are leaps.
constexpr int kStepSemitones = 4;
// A tune moves mostly by steps: a whole tone at most, or a repeated note.
constexpr int kLineStep = 2;

// The GS part that a "use for rhythm part" message makes a rhythm part:
// F0 <count> 41 10 42 12 40 v 15 with v 0x11..0x1F; -1 for anything else.
int GsRhythmPartChannel(const MidiEvent& e) {
    const std::uint8_t* d = e.GetData();
    const int n = e.DataLength();
    if (!d || n < 1 || d[0] != 0xF0) return -1;
    int pos = 1;
    // The length count: at most four bytes, the last without its top bit.
    for (int k = 0; k < 4 && pos < n && (d[pos] & 0x80); ++k)
        ++pos;
    ++pos;
    constexpr std::uint8_t kHead[5] = {0x41, 0x10, 0x42, 0x12, 0x40};
    if (n - pos < 7) return -1;
    for (int k = 0; k < 5; ++k)
        if (d[pos + k] != kHead[k]) return -1;
    const int v = d[pos + 5];
    if (d[pos + 6] != 0x15 || v < 0x11 || v > 0x1F) return -1;
    return v <= 0x19 ? v - 0x11 : v - 0x10;
}

void AddSaturated(std::int32_t& slot, long long amount) {
    const long long sum = static_cast<long long>(slot) + amount;
    slot = static_cast<std::int32_t>(std::min<long long>(sum, std::numeric_limits<std::int32_t>::max()));
}

bool IsChannel(int c) {
    return c >= 0 && c < TuneStructure::kChannels;
}

// Whether a track name says the track carries the melody: one of the words
// below in any case, or the Japanese ones in UTF-8 or in the code page 932
// bytes older files hold their names in (the names are kept as read).
bool NameSaysMelody(std::string_view name) {
    static constexpr std::string_view kWords[] = {"melody", "vocal", "voice", "lead",
                                                  "solo",   "soprano", "tune"};
    static constexpr std::string_view kJapanese[] = {
        "\xE3\x83\xA1\xE3\x83\xAD",                          // メロ
        "\xE3\x83\x9C\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xAB",  // ボーカル
        "\xE6\xAD\x8C",                                      // 歌
        "\x83\x81\x83\x8D",                                  // メロ, code page 932
        "\x83\x7B\x81\x5B\x83\x4A\x83\x8B",                  // ボーカル, code page 932
        "\x89\xCC",                                          // 歌, code page 932
    };
    for (std::string_view word : kJapanese)
        if (name.find(word) != std::string_view::npos) return true;
    std::string lower(name);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (std::string_view word : kWords)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// The latest end of the notes held so far above a pitch: a tree of maxima
// over the pitches from the top down, as ends only grow.
class HeldAbove {
public:
    void Hold(int pitch, long long end) {
        for (int i = Index(pitch); i <= kKeys; i += i & -i)
            tree[static_cast<std::size_t>(i)] = std::max(tree[static_cast<std::size_t>(i)], end);
    }
    // 0 when no note above the pitch is held.
    long long LatestEndAbove(int pitch) const {
        long long latest = 0;
        for (int i = Index(pitch) - 1; i > 0; i -= i & -i)
            latest = std::max(latest, tree[static_cast<std::size_t>(i)]);
        return latest;
    }

private:
    static constexpr int kKeys = 128;
    static int Index(int pitch) { return kKeys - std::clamp(pitch, 0, kKeys - 1); }
    std::array<long long, kKeys + 1> tree{};
};

// Counts the bars a channel's notes sound in, given in order of their
// starts: the bars counted so far end at one tick, and a note ending before
// it adds no bar.
class BarCounter {
public:
    explicit BarCounter(long long barTicks) : bar(barTicks) {}
    long long Add(const TuneStructure::ChannelNote& n) {
        const long long noteEnd = n.start + std::max(n.length, 1);
        if (noteEnd <= countedEnd) return 0;
        const long long last = (noteEnd - 1) / bar;
        const long long added = last + 1 - std::max(countedBars, n.start / bar);
        countedBars = last + 1;
        countedEnd = countedBars * bar;
        return added;
    }

private:
    long long bar;
    long long countedBars = 0;
    long long countedEnd = 0;
};

}  // namespace

bool IsChordalProgram(int program) {
    return InRanges(kChordalPrograms, program);
}
bool IsMelodicProgram(int program) {
    return InRanges(kMelodicPrograms, program);
}
bool IsBassProgram(int program) {
    return InRanges(kBassPrograms, program);
}

TuneStructure::TuneStructure() {
    reserved.fill(1);
    role[kDrumChannel] = tune_role::kDrums;
}

void TuneStructure::ErrorMsg(ErrorCode code) {
    kReporter.Show(code);
}

std::array<TuneStructure::Row*, 18> TuneStructure::ChannelRows() {
    return {&program,    &chordNotes, &singleNotes, &reserved,  &lowNotes,    &highNotes,
            &veryShortNotes, &longNotes, &shortNotes, &leaps,   &steps,       &used,
            &role,       &lineNotes,  &lineBars,    &lineSteps, &lineCovered, &namedMelody};
}

void TuneStructure::ClearStatistics() {
    // A structure analyses one song at a time: the roles and programs of
    // the song before are not this one's.
    role.fill(tune_role::kUndefined);
    role[kDrumChannel] = tune_role::kDrums;
    melodyList.fill(0);
    for (Row* row : {&program, &chordNotes, &singleNotes, &lowNotes, &highNotes, &veryShortNotes, &longNotes,
                     &shortNotes, &leaps, &steps, &used, &lineNotes, &lineBars, &lineSteps,
                     &lineCovered, &namedMelody})
        row->fill(0);
}

// The chord-note count k of a note is the number of later notes of the
// channel that start before it ends: one search over the sorted start times.
// A note is of the top line unless a higher note starts with it or one
// started before it still sounds past its first half: a tune held over the
// notes below it keeps them out, a legato line's short overlap into its
// next note does not.
void TuneStructure::GatherChannel(int c, std::span<const ChannelNote> notes, int division,
                                  std::vector<ChannelNote>& lineOut) {
    if (c < 0 || c >= kRowSize || notes.empty()) return;
    const auto at = static_cast<std::size_t>(c);
    used[at] = 1;
    std::vector<long long> starts;
    starts.reserve(notes.size());
    for (const ChannelNote& n : notes)
        starts.push_back(n.start);
    // The sums in 64 bits, added to the rows once at the end.
    long long chord = 0, single = 0, step = 0, leap = 0, veryShort = 0, shortOnes = 0, longOnes = 0,
              high = 0, low = 0;
    long long line = 0, lineBarSum = 0, lineStep = 0;
    int previous = 0;
    int previousLine = -1;
    BarCounter lineCounter(4LL * std::max(division, 1));
    HeldAbove held;
    // The latest end of the notes held so far: below the half of a note, no
    // held note can keep it out of the top line.
    long long heldEnd = 0;
    std::size_t groupBegin = 0, groupEnd = 0;
    int groupTop = 0;
    bool topTaken = false;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const ChannelNote& n = notes[i];
        if (i == groupEnd) {
            // A new start tick: the notes of the previous one are held now.
            for (std::size_t g = groupBegin; g < i; ++g) {
                const long long noteEnd = notes[g].start + notes[g].length;
                if (noteEnd <= n.start) continue;
                held.Hold(notes[g].pitch, noteEnd);
                heldEnd = std::max(heldEnd, noteEnd);
            }
            groupBegin = i;
            groupTop = n.pitch;
            topTaken = false;
            for (groupEnd = i; groupEnd < notes.size() && notes[groupEnd].start == n.start; ++groupEnd)
                groupTop = std::max(groupTop, notes[groupEnd].pitch);
        }
        if (n.pitch == groupTop && !topTaken) {
            topTaken = true;
            if (2 * (heldEnd - n.start) <= n.length ||
                2 * (held.LatestEndAbove(n.pitch) - n.start) <= n.length) {
                ++line;
                lineBarSum += lineCounter.Add(n);
                if (previousLine >= 0 && std::abs(n.pitch - previousLine) <= kLineStep) ++lineStep;
                previousLine = n.pitch;
                lineOut.push_back(n);
            }
        }
        if (previous != 0) ++(std::abs(n.pitch - previous) > kStepSemitones ? leap : step);
        previous = n.pitch;
        const long long end = n.start + n.length;
        const auto first = starts.begin() + static_cast<std::ptrdiff_t>(i + 1);
        // A note outlasting the channel's last start needs no search; most
        // notes end before a few more start, so those are looked at first.
        long long k = starts.end() - first;
        if (starts.back() >= end) {
            auto past = first;
            for (int look = 0; look < 4 && *past < end; ++look)
                ++past;
            k = (*past >= end ? past : std::lower_bound(past, starts.end(), end)) - first;
        }
        if (k > 0) {
            chord += k;
        } else {
            ++single;
        }
        if (n.length < division / 5) {
            ++veryShort;
        } else if (n.length < division / 2) {
            ++shortOnes;
        } else {
            ++longOnes;
        }
        ++(n.pitch >= kHighPitch ? high : low);
    }
    const std::pair<Row*, long long> sums[] = {
        {&chordNotes, chord},     {&singleNotes, single},       {&steps, step},
        {&leaps, leap},           {&veryShortNotes, veryShort}, {&shortNotes, shortOnes},
        {&longNotes, longOnes},   {&highNotes, high},           {&lowNotes, low},
        {&lineNotes, line},       {&lineBars, lineBarSum},      {&lineSteps, lineStep},
    };
    for (const auto& [row, sum] : sums)
        AddSaturated((*row)[at], sum);
}

// A line note is covered when a higher top-line note of another channel
// started with it or before it and sounds past its first half: the inner
// voice under a tune, the tune under a pad or a doubling above it. The
// notes of a channel's own line never cover each other, so one tree over
// all the lines serves. The lines are walked together in time, a start
// tick at a time (a line holds one note a tick). The drum channels' keys
// are no pitches.
void TuneStructure::CountCoveredLineNotes(std::span<const std::vector<ChannelNote>> lines) {
    // Per channel with a line: its next note, its end, whether it covers and
    // how many of its notes are covered.
    struct Walk {
        const ChannelNote* next;
        const ChannelNote* end;
        bool covers;
        long long covered;
        std::size_t channel;
    };
    std::array<Walk, kChannels> walks;
    std::size_t count = 0;
    for (std::size_t c = 0; c < lines.size() && c < kChannels; ++c) {
        if (role[c] == tune_role::kDrums || lines[c].empty()) continue;
        // Only a line covers: a channel whose top line holds three in four
        // of its notes. The top of a part's chords over a tune leaves it the
        // tune.
        const bool covers =
            4LL * lineNotes[c] >= 3LL * (static_cast<long long>(highNotes[c]) + lowNotes[c]);
        walks[count++] = {lines[c].data(), lines[c].data() + lines[c].size(), covers, 0, c};
    }
    HeldAbove held;
    for (;;) {
        long long tick = std::numeric_limits<long long>::max();
        for (std::size_t w = 0; w < count; ++w)
            if (walks[w].next != walks[w].end) tick = std::min(tick, walks[w].next->start);
        if (tick == std::numeric_limits<long long>::max()) break;
        for (std::size_t w = 0; w < count; ++w) {
            const Walk& walk = walks[w];
            if (walk.covers && walk.next != walk.end && walk.next->start == tick)
                held.Hold(walk.next->pitch, tick + walk.next->length);
        }
        for (std::size_t w = 0; w < count; ++w) {
            Walk& walk = walks[w];
            if (walk.next == walk.end || walk.next->start != tick) continue;
            walk.covered += 2 * (held.LatestEndAbove(walk.next->pitch) - tick) > walk.next->length;
            ++walk.next;
        }
    }
    for (std::size_t w = 0; w < count; ++w)
        AddSaturated(lineCovered[walks[w].channel], walks[w].covered);
}

void TuneStructure::CountUsedChannels() {
    usedChannelCount = 0;
    for (int c = 0; c < kChannels; ++c)
        usedChannelCount += used[static_cast<std::size_t>(c)] == 1;
}

void TuneStructure::AnalyzeMidiData(const MidiF0Data& song, int division) {
    std::vector<TimedEvent> events;
    if (const MidiTrackData* track = song.Track()) {
        events.reserve(static_cast<std::size_t>(track->EventCount()));
        long long time = 0;
        for (const MidiEvent* e : track->Events()) {
            time += e->delta;
            events.push_back({time, e});
        }
    }
    AnalyzeMidiEvents(events, division);
}

void TuneStructure::AnalyzeMidiEvents(std::span<const TimedEvent> events, int division) {
    ClearStatistics();
    std::vector<std::vector<ChannelNote>> notes(kChannels);
    long long end = 0;
    // A track name names the channel of the next channel event: a track's
    // name comes first, and the merge keeps a track's events at one time
    // together.
    bool namePending = false;
    for (const TimedEvent& timed : events) {
        const MidiEvent* e = timed.event;
        end = std::max(end, timed.time);
        if (!namePending && e->kind == event_kind::kNote) {
            // The name checks below are for the events between notes.
        } else if (e->IsMeta(meta_type::kTrackName)) {
            namePending = NameSaysMelody(
                e->DataText().substr(0, static_cast<std::size_t>(std::max(e->DataLength(), 0))));
        } else if (e->IsMeta(meta_type::kTempo) || e->IsMeta(meta_type::kTimeSignature) ||
                   e->IsMeta(meta_type::kKeySignature) || e->IsEndOfTrack()) {
            // The conductor's events: a name before them is the song's title.
            namePending = false;
        } else if (namePending && (e->IsNoteWithLength() || e->IsChannelMessage()) &&
                   IsChannel(e->channel)) {
            namedMelody[static_cast<std::size_t>(e->channel)] = 1;
            namePending = false;
        }
        if (e->IsNoteWithLength()) end = std::max(end, timed.time + e->length);
        if (e->IsNoteWithLength() && e->length > 0 && IsChannel(e->channel)) {
            notes[static_cast<std::size_t>(e->channel)].push_back({timed.time, e->note, e->length});
        } else if (e->IsSysEx()) {
            const int drum = GsRhythmPartChannel(*e);
            if (drum >= 0) role[static_cast<std::size_t>(drum)] = tune_role::kDrums;
        } else if (e->kind == event_kind::kProgramChange && IsChannel(e->channel)) {
            program[static_cast<std::size_t>(e->channel)] = e->value;
        }
    }
    std::vector<std::vector<ChannelNote>> lines(kChannels);
    for (int c = 0; c < kChannels; ++c)
        GatherChannel(c, notes[static_cast<std::size_t>(c)], division,
                      lines[static_cast<std::size_t>(c)]);
    CountCoveredLineNotes(lines);
    CountUsedChannels();
    const long long bar = 4LL * division;
    barCount = bar > 0 ? static_cast<std::int32_t>(std::min<long long>(
                             (end + bar - 1) / bar, std::numeric_limits<std::int32_t>::max()))
                       : 0;
    melodyCount = bassCount = harmonyCount = 0;
    RunRolePasses();
}

void TuneStructure::AnalyzeMobileData(const MobileDataView& model, int division) {
    ClearStatistics();
    std::vector<ChannelNote> notes;
    // The lines of slots numbered past the channels are gathered and
    // dropped: only a channel's line can cover another's.
    std::vector<std::vector<ChannelNote>> lines(kChannels + 1);
    for (int s = 0; s < model.SlotCount(); ++s) {
        const int number = model.SlotNumber(s);
        if (number < 0 || number >= kRowSize) {
            ErrorMsg(tnst::kChannelOperation);
            continue;
        }
        const auto at = static_cast<std::size_t>(number);
        if (model.SlotKind(s) == 1) role[at] = tune_role::kDrums;
        notes.clear();
        long long time = 0;
        const int count = model.EventCount(s);
        for (int i = 0; i < count; ++i) {
            const MobileEventInfo info = model.Event(s, i);
            time += info.delta;
            if (info.kind == MobileEventInfo::Kind::Note && info.length > 0) {
                notes.push_back({time, info.note, info.length});
            } else if (info.kind == MobileEventInfo::Kind::Meta &&
                       info.metaType == mobile_code::kProgram) {
                program[at] = info.note;
            }
        }
        std::vector<ChannelNote>& line = lines[static_cast<std::size_t>(std::min(number, +kChannels))];
        GatherChannel(number, notes, division, line);
        lines[kChannels].clear();
    }
    lines.pop_back();
    CountCoveredLineNotes(lines);
    CountUsedChannels();
    barCount = model.GetLengthInMeasures();
    melodyCount = bassCount = harmonyCount = 0;
    RunRolePasses();
}

int TuneStructure::FindChannelByRole(int wanted) const {
    for (int c = 0; c < kChannels; ++c)
        if (role[static_cast<std::size_t>(c)] == wanted) return c;
    return kChannels;
}

void TuneStructure::SwapChannels(MidiF0Data& song, int a, int b) {
    if (a == b) return;
    if (!IsChannel(a) || !IsChannel(b)) {
        ErrorMsg(tnst::kChannelOperation);
        return;
    }
    if (a == kDrumChannel || b == kDrumChannel) {
        ErrorMsg(tnst::kCannotSwapDrum);
        return;
    }
    if (song.Track()) song.Track()->SwapChannels(a, b);
    for (Row* row : ChannelRows())
        std::swap((*row)[static_cast<std::size_t>(a)], (*row)[static_cast<std::size_t>(b)]);
}

void TuneStructure::ClearChannel(MidiF0Data& song, int channel) {
    if (!IsChannel(channel)) {
        ErrorMsg(tnst::kChannelOperation);
        return;
    }
    if (song.Track()) song.Track()->DeleteChannelEvents(channel);
    for (Row* row : ChannelRows())
        (*row)[static_cast<std::size_t>(channel)] = 0;
}
