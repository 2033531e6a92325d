/*
 * Holds one channel of the ringtone model as an ordered list of owned events, each timed by its
 * delta from the event before, so any method needing an absolute time sums deltas from the start.
 * Edits keep later events at their times: deleting an event or dropping cleared ones hands the
 * delta on to the next kept event, and inserting a tempo splits the following event's delta. Notes
 * are first marked with the cleared kind and then removed in one pass, as LeaveOutNotesBeyond does
 * through RemoveClearedEvents. Errors are shown through a reporter under the class tag MBCD.
 */
#include "convert/mobile_chanel_data.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/reporters.h"

namespace {

const CodeText kChanelTable[] = {
    {mbcd::kInternal, "Internal error occured in MobileChanelData!"},
    {mbcd::kInvalidMusic, "Musical data is invalid!"},
};
constexpr ClassReporter kChanelReporter("MBCD", kChanelTable,
                                        "Error occured in MobileChanelData!");

bool IsControl(const MusicEvent& e, int subtype) {
    return e.kind == mobile_kind::kControl && e.subtype == subtype;
}

// Deltas and lengths are stored as int while sums are done in long long; this pins the result to
// 0..2147483647, so a negative difference becomes 0 and 3000000000 becomes 2147483647.
int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

}  // namespace

std::unique_ptr<MusicEvent> NewMobileControl(int delta, int subtype, int value) {
    auto e = std::make_unique<MusicEvent>(delta);
    e->kind = mobile_kind::kControl;
    e->subtype = subtype;
    e->value = value;
    return e;
}

std::unique_ptr<MusicEvent> CopyMobileEvent(const MusicEvent& source) {
    auto e = std::make_unique<MusicEvent>();
    e->CopyFrom(source);
    return e;
}

void MobileChanelData::ShowError(std::uint32_t code) {
    kChanelReporter.Show(code);
}

MobileChanelData::MobileChanelData(int number, int kind, int capacity)
    : number(number), kind(kind), capacity_(capacity) {}

// Each event is copied into a new owned event, so the copy shares no events with the source; the
// capacity comes from the argument, not from the source.
MobileChanelData::MobileChanelData(const MobileChanelData& source, int capacity)
    : number(source.number),
      tuneChannel(source.tuneChannel),
      kind(source.kind),
      enabled(source.enabled),
      volumeAnswer(source.volumeAnswer),
      programAnswer(source.programAnswer),
      tempoAnswer(source.tempoAnswer),
      capacity_(capacity) {
    events_.reserve(source.events_.size());
    for (const auto& e : source.events_)
        events_.push_back(CopyMobileEvent(*e));
}

// Copies the events in [begin, end) ticks, re-timed so begin is tick 0. Example: begin 100, end
// 200, a tempo at 50, a note at 120 of length 100 and an event at 250 give the tempo at 0 with
// delta 0, the note with delta 20 and length cut to 200 - 120 = 80, and the event at 250 stops the
// loop.
MobileChanelData::MobileChanelData(const MobileChanelData& source, long long begin, long long end,
                                   int capacity)
    : number(source.number),
      tuneChannel(source.tuneChannel),
      kind(source.kind),
      enabled(source.enabled),
      volumeAnswer(source.volumeAnswer),
      programAnswer(source.programAnswer),
      tempoAnswer(source.tempoAnswer),
      capacity_(capacity) {
    long long time = 0;
    long long lastOut = 0;
    for (const auto& e : source.events_) {
        time += e->delta;
        if (time >= end) break;
        if (e->kind == mobile_kind::kCleared) continue;
        bool before = time < begin;
        // Controls before the span set the state it starts in; an end of
        // track there would end it at once.
        if (before && (e->kind != mobile_kind::kControl || e->subtype == mobile_code::kEndOfTrack))
            continue;
        // Every control kept from before the span lands at 0, in source order, each with delta 0;
        // notes before begin are dropped.
        long long at = before ? 0 : time - begin;
        auto copy = CopyMobileEvent(*e);
        copy->delta = ClampToInt(at - lastOut);
        if (copy->kind == mobile_kind::kNote)
            copy->length = ClampToInt(std::min<long long>(copy->length, end - time));
        lastOut = at;
        events_.push_back(std::move(copy));
    }
}

// Sums deltas up to and including index; an index past the end gives TotalTicks and a negative one
// 0.
long long MobileChanelData::TimeOf(int index) const {
    long long t = 0;
    for (int i = 0; i <= index && i < Count(); ++i)
        t += events_[static_cast<std::size_t>(i)]->delta;
    return t;
}

long long MobileChanelData::TotalTicks() const {
    long long t = 0;
    for (const auto& e : events_)
        t += e->delta;
    return t;
}

// Returns the new event's index, or -1 for a null event, which is not stored.
int MobileChanelData::AppendEvent(std::unique_ptr<MusicEvent> event) {
    if (!event) return -1;
    events_.push_back(std::move(event));
    return Count() - 1;
}

int MobileChanelData::AppendNote(int delta, int note, int length, int velocity) {
    // An out-of-range note is reported but still appended.
    if (note < 0 || note > 127) ShowError(mbcd::kInvalidMusic);
    auto e = std::make_unique<MusicEvent>(delta);
    e->kind = mobile_kind::kNote;
    e->note = note;
    e->length = length;
    e->velocity = velocity;
    return AppendEvent(std::move(e));
}

int MobileChanelData::AppendControl(int delta, int subtype, int value) {
    return AppendEvent(NewMobileControl(delta, subtype, value));
}

// The index is pinned to 0..Count(), so -3 inserts at the front and a larger one appends; the
// following event's delta is left as is, so a caller must adjust it to keep later times.
int MobileChanelData::InsertAt(int index, std::unique_ptr<MusicEvent> event) {
    index = std::clamp(index, 0, Count());
    events_.insert(events_.begin() + index, std::move(event));
    return index;
}

int MobileChanelData::InsertControl(int index, int delta, int subtype, int value) {
    return InsertAt(index, NewMobileControl(delta, subtype, value));
}

// Only the first control of the subtype counts, here and in SetControlValue, which returns 1 when
// it changed one and 0 otherwise.
int MobileChanelData::GetControlValue(int subtype) const {
    for (const auto& e : events_)
        if (IsControl(*e, subtype)) return e->value;
    return -1;
}

int MobileChanelData::SetControlValue(int subtype, int value) {
    for (auto& e : events_) {
        if (!IsControl(*e, subtype)) continue;
        e->value = value;
        return 1;
    }
    return 0;
}

int MobileChanelData::FindFirstNote() const {
    for (int i = 0; i < Count(); ++i)
        if (events_[static_cast<std::size_t>(i)]->kind == mobile_kind::kNote) return i;
    return -1;
}

// Adding the removed delta to the next event keeps every later event at its absolute time; an
// index out of range does nothing.
void MobileChanelData::DeleteEvent(int index) {
    if (index < 0 || index >= Count()) return;
    auto at = static_cast<std::size_t>(index);
    if (at + 1 < events_.size())
        events_[at + 1]->delta = ClampToInt(static_cast<long long>(events_[at + 1]->delta) +
                                            events_[at]->delta);
    events_.erase(events_.begin() + index);
}

// Deltas of cleared events gather in carry and go to the next kept event: deltas 10 kept, 5
// cleared, 7 cleared, 3 kept become 10 and 15. Cleared events at the end take their deltas with
// them, shortening TotalTicks.
void MobileChanelData::RemoveClearedEvents() {
    std::vector<std::unique_ptr<MusicEvent>> kept;
    kept.reserve(events_.size());
    long long carry = 0;
    for (auto& e : events_) {
        if (e->kind == mobile_kind::kCleared) {
            carry += e->delta;
            continue;
        }
        e->delta = ClampToInt(e->delta + carry);
        carry = 0;
        kept.push_back(std::move(e));
    }
    events_ = std::move(kept);
}

// Stops at the first event at or after time; the tempo takes the gap from the previous event and
// that event's delta shrinks by it. Example: deltas 0, 40, 60 (times 0, 40, 100) and time 70 stop
// at the third event, giving the tempo delta 30 and the event 30, so it stays at 100. A time past
// the last event appends the tempo with delta time minus the total.
void MobileChanelData::InsertTempo(long long time, int value) {
    long long t = 0;
    int index = 0;
    for (; index < Count(); ++index) {
        MusicEvent& e = *events_[static_cast<std::size_t>(index)];
        if (t + e.delta >= time) break;
        t += e.delta;
    }
    if (index == Count()) {
        AppendControl(ClampToInt(time - t), mobile_code::kTempo, value);
        return;
    }
    MusicEvent& next = *events_[static_cast<std::size_t>(index)];
    int delta = ClampToInt(time - t);
    next.delta -= delta;
    InsertControl(index, delta, mobile_code::kTempo, value);
    // Among simultaneous events the tempo follows a loop start, so that the
    // loop begins with it.
    for (int k = index + 1; k < Count(); ++k) {
        MusicEvent& e = *events_[static_cast<std::size_t>(k)];
        if (e.delta != 0) break;
        // A loop start is a loop control of value 0; the loop takes the tempo's delta, and after
        // the erase shifts indices down, inserting at k puts the tempo just after it with delta 0.
        if (IsControl(e, mobile_code::kLoop) && e.value == 0) {
            auto tempo = std::move(events_[static_cast<std::size_t>(index)]);
            e.delta = tempo->delta;
            tempo->delta = 0;
            events_.erase(events_.begin() + index);
            events_.insert(events_.begin() + k, std::move(tempo));
            break;
        }
    }
}

// Only notes are scaled, truncated and cut to 0..127: 100 at 0.75 gives 75, at 1.5 gives 127, and
// 50 at 0.33 gives 16.
void MobileChanelData::ScaleVelocities(double factor) {
    for (auto& e : events_) {
        if (e->kind != mobile_kind::kNote) continue;
        double v = e->velocity * factor;
        e->velocity = static_cast<int>(std::clamp(v, 0.0, 127.0));
    }
}

// 0 when the channel has no notes.
int MobileChanelData::GetMaxVelocity() const {
    int most = 0;
    for (const auto& e : events_)
        if (e->kind == mobile_kind::kNote) most = std::max(most, e->velocity);
    return most;
}

// Notes of zero or negative length are not counted; since -1 sorts before +1 at equal times, a
// note of length 10 at 0 and another at 10 give 1, not 2.
int MobileChanelData::GetMaxPolyphony() const {
    // Starts and ends of the notes; at one time the ends come first.
    std::vector<std::pair<long long, int>> edges;
    long long t = 0;
    for (const auto& e : events_) {
        t += e->delta;
        if (e->kind != mobile_kind::kNote || e->length <= 0) continue;
        edges.emplace_back(t, 1);
        edges.emplace_back(t + e->length, -1);
    }
    std::sort(edges.begin(), edges.end());
    int sounding = 0;
    int most = 0;
    for (const auto& [time, step] : edges) {
        sounding += step;
        most = std::max(most, sounding);
    }
    return most;
}

// Keeps notes greedily in time order: ends at or before a note's start free their voices, and a
// note starting while voices notes still sound is cleared. Example: voices 2, notes at 0 and 10 of
// length 100 and one at 20 clear the third. With voices 0 or less, every note of positive length
// is cleared; the count left out is returned.
int MobileChanelData::LeaveOutNotesBeyond(int voices) {
    // The ends of the notes kept that may still sound.
    std::multiset<long long> ends;
    long long t = 0;
    int left = 0;
    for (const auto& e : events_) {
        t += e->delta;
        if (e->kind != mobile_kind::kNote || e->length <= 0) continue;
        ends.erase(ends.begin(), ends.upper_bound(t));
        if (static_cast<int>(ends.size()) >= voices) {
            e->kind = mobile_kind::kCleared;
            ++left;
            continue;
        }
        ends.insert(t + e->length);
    }
    if (left > 0) RemoveClearedEvents();
    return left;
}

int MobileChanelData::CountDistinctNotes() const {
    std::set<int> notes;
    for (const auto& e : events_)
        if (e->kind == mobile_kind::kNote) notes.insert(e->note);
    return static_cast<int>(notes.size());
}

// Rounds up to whole measures, extending the end only by notes starting exactly at the last tick:
// measureTicks 480, total 960 and a final note of length 100 give end 1060 and (1060 + 479) / 480
// = 3.
int MobileChanelData::GetLengthInMeasures(int measureTicks) const {
    if (measureTicks <= 0) return 0;
    long long total = TotalTicks();
    long long end = total;
    long long t = 0;
    for (const auto& e : events_) {
        t += e->delta;
        if (t == total && e->kind == mobile_kind::kNote)
            end = std::max(end, total + std::max(e->length, 0));
    }
    return ClampToInt((end + measureTicks - 1) / measureTicks);
}
