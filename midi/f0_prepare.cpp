// The preparation steps of a format-0 tune before it is converted: START and
// STOP markers, leading empty measures and the sustain pedal.
#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

#include "midi/f0_data.h"

namespace {

bool IsMarkerText(const MidiEvent& e, bool textToo, std::string_view text) {
    return (e.IsMeta(meta_type::kMarker) || (textToo && e.IsMeta(meta_type::kText))) &&
           e.DataText() == text;
}

// Index of the first marker (or text) meta holding exactly text, or -1.
int FirstMarker(const MidiTrackData& tr, bool textToo, std::string_view text) {
    for (int i = 0; i < tr.EventCount(); ++i) {
        if (IsMarkerText(*tr.Event(i), textToo, text)) return i;
    }
    return -1;
}

bool IsNoteEvent(const MidiEvent& e) {
    return e.IsNoteWithLength() || e.kind == event_kind::kNoteOn || e.kind == event_kind::kNoteOff;
}

// True when the track holds no sustain pedal and its notes come back
// unchanged from the note-on/note-off round trip, so the pedal pass has
// nothing to do: no raw note-ons or note-offs, no negative deltas, every note
// sounding (length and velocity above 0) on a channel and key of the table,
// the notes of one key ending in the order they start, an End of Track
// (when there is one) last and not before any note ends, and room for
// every note-off.
bool PedalPassChangesNothing(const MidiTrackData& tr) {
    std::vector<long long> lastEnd(16 * 128, -1);
    long long t = 0;
    long long latestEnd = 0;
    long long endOfTrack = -1;
    long long notes = 0;
    const int n = tr.EventCount();
    for (int i = 0; i < n; ++i) {
        const MidiEvent* e = tr.Event(i);
        if (e->delta < 0 || e->kind == event_kind::kNoteOn || e->kind == event_kind::kNoteOff ||
            (e->kind == event_kind::kControlChange && e->subtype == 64))
            return false;
        t += e->delta;
        if (e->IsEndOfTrack() && endOfTrack < 0) {
            if (i != n - 1) return false;
            endOfTrack = t;
        }
        if (!e->IsNoteWithLength()) continue;
        if (e->length <= 0 || e->velocity <= 0 || !SoundingTable::Valid(e->channel, e->note))
            return false;
        const long long end = t + e->length;
        long long& last = lastEnd[static_cast<std::size_t>(e->channel * 128 + e->note)];
        if (end < last) return false;
        last = end;
        latestEnd = std::max(latestEnd, end);
        ++notes;
    }
    if (endOfTrack >= 0 && endOfTrack < latestEnd) return false;
    return n + notes <= tr.MaxEvents();
}

// A note's natural end, waiting in time order (and in track order at one
// time) to be passed.
struct PendingEnd {
    long long time;
    int order;
    long long start;
    MidiEvent* note;
    bool operator>(const PendingEnd& o) const {
        return time != o.time ? time > o.time : order > o.order;
    }
};
using EndQueue = std::priority_queue<PendingEnd, std::vector<PendingEnd>, std::greater<>>;

bool IsPedal(const MidiEvent& e) {
    return e.kind == event_kind::kControlChange && e.subtype == 64 && e.channel >= 0 &&
           e.channel < 16;
}

bool IsChannelNote(const MidiEvent& e) {
    return e.IsNoteWithLength() && e.channel >= 0 && e.channel < 16;
}

// The notes each channel may sound at once once its pedal holds notes. A
// channel keeps at least the most it sounds without the pedal (the drum
// channel: its keys, which sound apart), so that the pedal never leaves out
// a note the song plays; the voices the song leaves free are shared evenly
// among the channels that press the pedal. No voice count: no limit.
std::array<int, 16> PedalBudgets(const MidiTrackData& tr, int voices) {
    constexpr std::size_t kDrums = 9;
    std::array<int, 16> own{};
    std::array<bool, 16> pedal{};
    std::array<std::bitset<128>, 16> keys;
    // The ends of each channel's sounding notes, earliest first.
    std::array<std::priority_queue<long long, std::vector<long long>, std::greater<>>, 16> ends;
    long long t = 0;
    for (int i = 0; i < tr.EventCount(); ++i) {
        const MidiEvent& e = *tr.Event(i);
        t += e.delta;
        if (IsPedal(e) && e.value != 0) pedal[static_cast<std::size_t>(e.channel)] = true;
        if (!IsChannelNote(e)) continue;
        const auto ch = static_cast<std::size_t>(e.channel);
        while (!ends[ch].empty() && ends[ch].top() <= t)
            ends[ch].pop();
        ends[ch].push(t + std::max(e.length, 0));
        own[ch] = std::max(own[ch], static_cast<int>(ends[ch].size()));
        keys[ch].set(static_cast<std::size_t>(e.note & 0x7F));
    }
    own[kDrums] = static_cast<int>(keys[kDrums].count());
    std::array<int, 16> budget;
    budget.fill(std::numeric_limits<int>::max());
    if (voices <= 0) return budget;
    int sum = 0, pedalled = 0;
    for (std::size_t ch = 0; ch < 16; ++ch) {
        sum += own[ch];
        pedalled += pedal[ch] ? 1 : 0;
    }
    const int share = pedalled > 0 ? std::max(voices - sum, 0) / pedalled : 0;
    for (std::size_t ch = 0; ch < 16; ++ch)
        budget[ch] = own[ch] + (pedal[ch] ? share : 0);
    return budget;
}

// One channel's pedal: whether it is down, and the notes it holds past
// their release, the longest held first.
struct PedalState {
    bool down = false;
    int sounding = 0;  // notes still held by their keys
    std::deque<std::pair<long long, MidiEvent*>> held;  // (start, note)
    // Ends the held note at i at time t, at most longest after its start
    // but never before its own release.
    void End(std::size_t i, long long t, long long longest) {
        auto [start, note] = held[i];
        note->length = static_cast<int>(std::max<long long>(std::min(t - start, longest), note->length));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
};

// Lengthens each note released while its channel's pedal is down to the
// pedal's release, the next strike of its key, or the track's end. Where a
// new note would make the channel sound more than its budget, the note the
// pedal has held longest ends there, as a synthesizer steals a voice. The
// pedal events are cleared. A held note is never made longer than longest
// (when above 0).
void HoldNotesUnderPedal(MidiTrackData& tr, const std::array<int, 16>& budget, long long longest) {
    std::array<PedalState, 16> state;
    if (longest <= 0) longest = std::numeric_limits<long long>::max();
    EndQueue ends;
    long long t = 0;
    int order = 0;
    const auto passEnds = [&](long long until) {
        for (; !ends.empty() && ends.top().time <= until; ends.pop()) {
            MidiEvent* note = ends.top().note;
            PedalState& ch = state[static_cast<std::size_t>(note->channel)];
            --ch.sounding;
            if (ch.down) ch.held.emplace_back(ends.top().start, note);
        }
    };
    for (int i = 0; i < tr.EventCount(); ++i) {
        MidiEvent& e = *tr.Event(i);
        t += e.delta;
        passEnds(t);
        if (IsPedal(e)) {
            PedalState& ch = state[static_cast<std::size_t>(e.channel)];
            ch.down = e.value != 0;
            while (!ch.down && !ch.held.empty())
                ch.End(0, t, longest);
            e.Clear();
        } else if (IsChannelNote(e)) {
            PedalState& ch = state[static_cast<std::size_t>(e.channel)];
            // A held key struck again ends where it is struck.
            for (std::size_t k = ch.held.size(); k-- > 0;)
                if (ch.held[k].second->note == e.note) ch.End(k, t, longest);
            while (!ch.held.empty() && ch.sounding + static_cast<int>(ch.held.size()) + 1 >
                                           budget[static_cast<std::size_t>(e.channel)])
                ch.End(0, t, longest);
            ++ch.sounding;
            ends.push({t + std::max(e.length, 0), order++, t, &e});
        }
    }
    passEnds(std::numeric_limits<long long>::max());
    for (PedalState& ch : state)
        while (!ch.held.empty())
            ch.End(0, t, longest);
}

}  // namespace

int MidiF0Data::TruncateAtStop(int keepMarker) {
    if (!CheckNoteMode()) return 0;
    MidiTrackData& tr = *track_;
    const int at = FirstMarker(tr, true, "STOP");
    if (at < 0) return 0;
    if (keepMarker != 1) tr.Event(at)->subtype = meta_type::kEndOfTrack;
    // The marker goes to the end of its run of simultaneous events.
    int runEnd = at;
    while (runEnd + 1 < tr.EventCount() && tr.Event(runEnd + 1)->delta == 0)
        ++runEnd;
    if (runEnd != at) tr.SwapEvents(at, runEnd);
    while (tr.EventCount() > runEnd + 1)
        tr.DeleteEvent(tr.EventCount() - 1);
    if (keepMarker == 1) tr.AppendEndOfTrack();
    return 1;
}

int MidiF0Data::TrimToStart(int reportOnly) {
    if (!CheckNoteMode()) return 0;
    MidiTrackData& tr = *track_;
    const int at = FirstMarker(tr, false, "START");
    if (at < 0) return 0;
    if (reportOnly == 1) return 1;
    tr.Event(at)->Clear();
    int runStart = at;
    while (runStart > 0 && tr.Event(runStart)->delta == 0)
        --runStart;
    if (runStart != at) tr.SwapEvents(runStart, at);
    for (int i = 0; i <= runStart; ++i) {
        MidiEvent* e = tr.Event(i);
        e->delta = 0;
        if (IsNoteEvent(*e)) e->Clear();
    }
    tr.RemoveClearedEvents();
    return 1;
}

long long MidiF0Data::RemoveLeadingEmptyMeasures() {
    if (!CheckNoteMode()) return 0;
    long long first = GetTicksBeforeFirstNote();
    long long measure = GetTicksPerMeasure();
    if (measure <= 0) return 0;
    long long ticks = first / measure * measure;
    RemoveLeadIn(ticks);
    return ticks;
}

void MidiF0Data::ApplySustainPedal(int voices, long long longest) {
    if (noteMode != note_mode::kLength || !track_) {
        ShowError(m0dt::kInternal);
        return;
    }
    if (PedalPassChangesNothing(*track_)) return;
    // The round trip through note-ons and note-offs pairs what the track
    // holds as plain note events; the pedal then works on the lengths.
    if (!ConvertToNoteOnOff() || !ConvertToNoteLength()) return;
    HoldNotesUnderPedal(*track_, PedalBudgets(*track_, voices), longest);
    track_->RemoveClearedEvents();
}
