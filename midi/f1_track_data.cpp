/*
 * Edits one format-1 track in absolute time even though each event stores only a delta. Most
 * methods rebuild absolute times by summing deltas as they walk the events, or they ask
 * AbsoluteTimes for them. An insertion takes the events out and lays the new ones in by time
 * through MergeNewEvents. It then puts them back with PutEventsAtTimes, and the End of Track is
 * lifted off and appended again so that it stays last. Errors go to one reporter and warnings to a
 * shared once-only reporter, which every constructor re-arms.
 */
#include "midi/f1_track_data.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

#include "core/reporters.h"
#include "midi/sysex.h"

namespace {

// Error codes with text; ShowError passes any code straight to the reporter built from this table.
const CodeText kErrorTable[] = {
    {m1tk::kZeroVoice, "Can not reduce to zero voice."},
};
constexpr ClassReporter kErrorReporter("M1TK", kErrorTable, "Error occured in MidiF1TrackData!");

const CodeText kWarningTable[] = {
    {m1tk::kSeveralBendRanges, "More than one pitchbend sensitivity are found!"},
    {m1tk::kTimeSignPlace, "Location of time sign is invalid!"},
    {m1tk::kBendRangeTooLarge, "Pitchbend range is over the capaticty of conversion!"},
};
constexpr ClassReporter kWarningReporter("M1TK", kWarningTable, "Undefined Error!");

// A function-local static holds one set of once-flags shared by every MidiF1TrackData and built on
// first use. A warning shown for one track therefore stays silent for all others until Reset.
OnceWarning& Warnings() {
    static OnceWarning warnings(kWarningReporter);
    return warnings;
}

// Half-open range: t == end is outside. The ranges [0,480) and [480,960) can therefore never both
// take an event at tick 480.
bool InRange(long long t, long long begin, long long end) {
    return t >= begin && t < end;
}

}  // namespace

// Both the decoded fields (through SetControlChange) and the raw three message bytes are filled,
// so either view of the event can be read. The event is owned by the caller and starts at delta 0.
std::unique_ptr<MidiEvent> MakeControlChange(int channel, int controller, int value) {
    auto e = std::make_unique<MidiEvent>(0);
    e->SetControlChange(channel, controller, value);
    const std::uint8_t bytes[3] = {0xB0, static_cast<std::uint8_t>(controller),
                                   static_cast<std::uint8_t>(value)};
    e->SetData(bytes, 3);
    return e;
}

void MidiF1TrackData::ShowError(std::uint32_t code) {
    kErrorReporter.Show(code);
}

void MidiF1TrackData::ShowWarningOnce(std::uint32_t code) {
    // Code 0 re-arms the flags instead of showing anything. The table scan decides whether the
    // once path or the every-time path is taken.
    if (code == 0) {
        Warnings().Reset();
        return;
    }
    for (const CodeText& entry : kWarningTable) {
        if (entry.code == code) {
            Warnings().Show(code);
            return;
        }
    }
    kWarningReporter.Show(code);
}

// ---- Construction ----

MidiF1TrackData::MidiF1TrackData(int capacity) : MidiTrackData(capacity) {
    // The flags are shared, so building any track re-arms every warning for all tracks.
    Warnings().Reset();
}

MidiF1TrackData::MidiF1TrackData(int mode, int capacity) : MidiTrackData(mode, capacity) {
    Warnings().Reset();
}

MidiF1TrackData::MidiF1TrackData(const MidiTrackData& source, int capacity)
    : MidiTrackData(source, capacity) {
    Warnings().Reset();
}

MidiF1TrackData::MidiF1TrackData(OwnedEvents events, int mode, int capacity)
    : MidiTrackData(mode, capacity) {
    Warnings().Reset();
    PutEvents(std::move(events));
}

MidiF1TrackData::MidiF1TrackData(SmfTrack&& read) : MidiTrackData(std::move(read)) {
    Warnings().Reset();
}

// ---- Merging new events into the time line ----

void MidiF1TrackData::MergeNewEvents(std::vector<NewEvent>& added) {
    // An empty list returns before TakeEvents, which leaves the track untouched.
    if (added.empty()) return;
    // Times must be read before TakeEvents empties the track; times[j] pairs with events[j].
    std::vector<long long> times = AbsoluteTimes();
    OwnedEvents events = TakeEvents();
    struct Entry {
        long long time;
        // rank interleaves both lists. Existing event j gets 2j+1, and a new event placed before
        // index b gets 2b, so at an equal time it sorts after event b-1 and ahead of event b.
        // Example: existing events at ticks 0, 0 and 10 have ranks 1, 3 and 5; a new event at tick
        // 0 with before 1 gets rank 2 and lands between the first two.
        long long rank;
        // order is 0 for existing events and k+1 for the k-th new one. New events sharing a time
        // and a before index therefore keep their list order.
        std::size_t order;
        std::unique_ptr<MidiEvent> event;
    };
    std::vector<Entry> all;
    all.reserve(events.size() + added.size());
    for (std::size_t j = 0; j < events.size(); ++j)
        all.push_back({times[j], 2 * static_cast<long long>(j) + 1, 0, std::move(events[j])});
    for (std::size_t k = 0; k < added.size(); ++k)
        all.push_back({added[k].time, 2 * static_cast<long long>(added[k].before), k + 1,
                       std::move(added[k].event)});
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.time, a.rank, a.order) < std::tie(b.time, b.rank, b.order);
    });
    OwnedEvents merged;
    std::vector<long long> mergedTimes;
    merged.reserve(all.size());
    mergedTimes.reserve(all.size());
    for (Entry& e : all) {
        merged.push_back(std::move(e.event));
        mergedTimes.push_back(e.time);
    }
    // Every event has been moved out of the entries, so the caller receives the list emptied.
    added.clear();
    // Deltas are recomputed from the sorted absolute times, so no existing event changes its time.
    PutEventsAtTimes(std::move(merged), mergedTimes);
}

// ---- Range edits ----

int MidiF1TrackData::GetMarkerText(long long begin, long long end, std::string& out) const {
    // out is cleared first so it stays empty when no marker matches. Each later match overwrites
    // it, which leaves the last marker in range.
    out.clear();
    int found = 0;
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        t += e->delta;
        // The running time is advanced before the filter, so skipped events still count toward t.
        if (!e->IsMeta(meta_type::kMarker) || !InRange(t, begin, end)) continue;
        out.assign(e->DataText());
        found = 1;
    }
    return found;
}

void MidiF1TrackData::DeleteMarkers(long long begin, long long end) {
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        MidiEvent* e = Event(i);
        t += e->delta;
        if (e->IsMeta(meta_type::kMarker) && InRange(t, begin, end)) e->Clear();
    }
    // Events are only cleared during the walk and compacted afterward, which keeps indices and the
    // running time valid while clearing.
    RemoveClearedEvents();
}

void MidiF1TrackData::DeleteNotes(long long begin, long long end) {
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        MidiEvent* e = Event(i);
        t += e->delta;
        if (e->IsNoteWithLength() && InRange(t, begin, end)) e->Clear();
    }
    RemoveClearedEvents();
}

// A nonzero delta starts a new tick and resets the run; only notes with length extend it, so a
// control change at the same tick does not break a chord. Example: five notes with deltas 0, 0, 0,
// 120 and 0 give runs 1, 2, 3, 1 and 2, so the result is 3.
int MidiF1TrackData::GetMaxChordSize() const {
    int best = 0;
    int run = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (e->delta != 0) run = 0;
        if (e->IsNoteWithLength()) best = std::max(best, ++run);
    }
    return best;
}

int MidiF1TrackData::CountProgramChanges() const {
    int n = 0;
    for (int i = 0; i < eventCount_; ++i)
        n += Event(i)->kind == event_kind::kProgramChange;
    return n;
}

int MidiF1TrackData::CopyEvents(long long begin, long long end, std::span<MidiEvent*> out) const {
    // Fills owners through the other overload, then releases each copy into the bare slots, which
    // the caller must free. Slots at or past the returned count are left as they were.
    std::vector<std::unique_ptr<MidiEvent>> copies(out.size());
    const int n = CopyEvents(begin, end, copies);
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = copies[static_cast<std::size_t>(i)].release();
    return n;
}

int MidiF1TrackData::CopyEvents(long long begin, long long end,
                                std::span<std::unique_ptr<MidiEvent>> out) const {
    // The copy stops at the smaller of the caller's room and kMaxSpanEvents. The first in-range
    // event that does not fit reports kCannotAdd once and ends the walk.
    const std::size_t limit = std::min<std::size_t>(out.size(), kMaxSpanEvents);
    std::size_t n = 0;
    long long t = 0;
    // previous starts at begin, so the first copy's delta is its offset into the range. With begin
    // 100 and events at 120 and 150, the copies get deltas 20 and 30.
    long long previous = begin;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        t += e->delta;
        if (!InRange(t, begin, end)) continue;
        if (n >= limit) {
            ShowError(m1tk::kCannotAdd);
            break;
        }
        auto copy = std::make_unique<MidiEvent>(*e);
        copy->delta = static_cast<int>(t - previous);
        previous = t;
        out[n++] = std::move(copy);
    }
    return static_cast<int>(n);
}

void MidiF1TrackData::InsertEventsAtTime(long long time, int count, MidiEvent* const* events) {
    OwnedEvents owned;
    // The bare list is wrapped into owners up to count, a null entry or a null list, whichever
    // comes first.
    for (int k = 0; events && k < count && events[k]; ++k)
        owned.emplace_back(events[k]);
    InsertEventsAtTime(time, std::move(owned));
}

void MidiF1TrackData::InsertEventsAtTime(long long time, OwnedEvents events) {
    // An empty list or a null first event inserts nothing, and the events are freed on return.
    if (events.empty() || !events[0]) return;
    std::vector<long long> times = AbsoluteTimes();
    // The End of Track is taken out and put back last.
    std::unique_ptr<MidiEvent> endOfTrack;
    long long endTime = 0;
    // Lifting the End of Track off before merging keeps new events that reach past it from landing
    // after it. Its time is kept in endTime, and times is popped so it stays aligned with the
    // remaining events.
    if (LastEvent() && LastEvent()->IsEndOfTrack()) {
        OwnedEvents all = TakeEvents();
        endOfTrack = std::move(all.back());
        all.pop_back();
        endTime = times.back();
        times.pop_back();
        PutEvents(std::move(all));
    }
    const int count = static_cast<int>(events.size());
    const int n = eventCount_;

    std::vector<NewEvent> added;
    long long t = time;
    long long extent = 0;
    bool negative = false;
    int k = 0;
    int at = 0;
    for (; k < count && events[k]; ++k) {
        MidiEvent* e = events[k].get();
        // Events beyond kMaxSpanEvents are refused with a single report.
        if (k >= kMaxSpanEvents) {
            ShowError(m1tk::kCannotAdd);
            break;
        }
        // A negative delta is taken as 0, so t never goes backward; one kInvalidMusic report
        // follows the loop.
        if (e->delta < 0) {
            negative = true;
            e->delta = 0;
        }
        t += e->delta;
        // extent is the furthest tick touched, measured from time. A note counts its length; any
        // other event counts only its start.
        long long reach = t - time + (e->IsNoteWithLength() ? std::max(e->length, 0) : 0);
        extent = std::max(extent, reach);
        // Existing events up to the new event's time stay in front of it.
        while (at < n && times[static_cast<std::size_t>(at)] <= t)
            ++at;
        // at only grows with t, so the scan over existing times is linear. Passing it as before
        // puts the new event after every existing event at or before its time.
        added.push_back({t, at, std::move(events[k])});
    }
    // The events past the limit are not taken: they are freed with `events`.
    if (negative) ShowError(m1tk::kInvalidMusic);
    MergeNewEvents(added);

    if (endOfTrack) {
        // The track ends at the end of the inserted events, never earlier
        // than before nor before its last event.
        long long end = std::max(endTime, time + extent);
        // Example: with the End of Track at 960 and a note of length 120 inserted at 900, end is
        // max(960, 1020) = 1020. If the last event is at 900, the End of Track gets delta 120.
        long long lastTime = TimeOf(eventCount_ - 1);
        // The max with 0 keeps the delta non-negative when the last event lies past end.
        endOfTrack->delta = static_cast<int>(std::max(0LL, end - lastTime));
        AppendEvent(std::move(endOfTrack));
    }
}

void MidiF1TrackData::ClearRangeKeepControls(long long begin, long long end) {
    std::vector<long long> times = AbsoluteTimes();
    const int n = eventCount_;
    // first becomes the first index at or after begin and past the first at or after end. Both are
    // capped at n-1, so the final event is never taken, and equal indices mean nothing changes.
    int first = 0;
    while (first < n - 1 && times[static_cast<std::size_t>(first)] < begin)
        ++first;
    int past = first;
    while (past < n - 1 && times[static_cast<std::size_t>(past)] < end)
        ++past;
    if (past == first) return;
    OwnedEvents events = TakeEvents();
    OwnedEvents rebuilt(std::make_move_iterator(events.begin()),
                        std::make_move_iterator(events.begin() + first));
    // span collects the deltas of every event taken from the range. Kept controls get delta 0, so
    // they sit at the time of the event just before the range.
    long long span = 0;
    int kept = 0;
    bool refused = false;
    for (int i = first; i < past; ++i) {
        auto& e = events[static_cast<std::size_t>(i)];
        span += e->delta;
        bool control =
            e->kind == event_kind::kProgramChange || e->kind == event_kind::kControlChange;
        if (control && kept < kMaxKeptControls) {
            e->delta = 0;
            rebuilt.push_back(std::move(e));
            ++kept;
            continue;
        }
        // Dropped: freed with `events`.
        if (control) refused = true;
    }
    // Adding span to the event at past keeps its absolute time, and every later one. Example:
    // events at 0, 100, 200 and 300 with range [50,250) remove deltas 100 + 100; the last delta
    // grows from 100 to 300, so that event is still at tick 300.
    events[static_cast<std::size_t>(past)]->delta += static_cast<int>(span);
    rebuilt.insert(rebuilt.end(), std::make_move_iterator(events.begin() + past),
                   std::make_move_iterator(events.end()));
    PutEvents(std::move(rebuilt));
    // Controls dropped beyond kMaxKeptControls are reported once, after the track is rebuilt.
    if (refused) ShowError(m1tk::kCannotAdd);
}

int MidiF1TrackData::IsMetaOnly() const {
    // A one-event track counts as not meta-only even when its event is meta; an empty track
    // returns 1.
    if (eventCount_ == 1) return 0;
    for (int i = 0; i < eventCount_; ++i) {
        if (Event(i)->kind != event_kind::kMeta) return 0;
    }
    return 1;
}

void MidiF1TrackData::InsertRhythmPartSysEx(int on, int channel) {
    std::uint8_t block[kGsBlockSize] = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                        0x40, 0x10, 0x15, 0x00, 0x00, 0xF7};
    // The channel's part goes in at index 7 and the on flag at index 9. The checksum is computed
    // last so it covers the bytes just changed.
    SetGsPartByte(channel, &block[7], 0x10);
    block[9] = on ? 1 : 0;
    SetRolandChecksum(block);
    auto e = std::make_unique<MidiEvent>(0);
    e->kind = event_kind::kSysEx;
    e->SetData(block, kGsBlockSize);
    // Classification runs after the data is set so it can read the bytes. The channel is assigned
    // afterward, so the event holds the given channel whatever classification set.
    ClassifySysEx(e.get());
    e->channel = channel;
    InsertEvent(0, 2, std::move(e));
}
