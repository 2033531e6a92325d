// MidiTrackEvents: the events of a track, an ordered array of owned MidiEvent
// records with delta times in one of the note modes, with the array
// primitives and the queries over them. MidiTrackData builds on it with the
// appenders, the conversions, the edits and the chunk writer.
//
// track_data.cpp holds the array and its primitives, track_query.cpp the
// queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "midi/midi_event.h"
#include "midi/music_data.h"

// A track's master-volume messages: the value of the last (-1 for none) and
// how many there are.
struct MasterVolumeFind {
    int volume = -1;
    int count = 0;
};

class MidiTrackEvents : public MusicData {
public:
    // Room for capacity / 3 events; the array grows as needed up to that.
    explicit MidiTrackEvents(int capacity);
    ~MidiTrackEvents();
    MidiTrackEvents(const MidiTrackEvents&) = delete;
    MidiTrackEvents& operator=(const MidiTrackEvents&) = delete;

    int NoteMode() const { return noteMode_; }
    void SetNoteMode(int mode) { noteMode_ = mode; }
    int EventCount() const { return eventCount_; }
    int MaxEvents() const { return maxEvents_; }
    bool IsFull() const { return eventCount_ >= maxEvents_; }
    // The event at index, or null outside the track.
    MidiEvent* Event(int index) const {
        return index >= 0 && index < eventCount_ ? events_[index] : nullptr;
    }
    MidiEvent* LastEvent() const { return Event(eventCount_ - 1); }
    // Absolute time of the event at index (sum of deltas up to it).
    long long TimeOf(int index) const;

    // ---- Array primitives ----
    // Hands out every event and empties the track.
    OwnedEvents TakeEvents();
    // Moves every event of source here, in place of this track's own.
    void TakeEventsFrom(MidiTrackEvents& source) { PutEvents(source.TakeEvents()); }
    // The same one event at a time, in order, without gathering them into a
    // vector first: take(std::unique_ptr<MidiEvent>) owns each from then on
    // (and must not add events to this track while they are handed over).
    template <typename Take>
    void HandOverEvents(Take take);
    // The events in order, still owned by the track.
    std::span<MidiEvent* const> Events() const {
        return {events_.get(), static_cast<std::size_t>(eventCount_)};
    }
    // The track takes the event; it is freed when it cannot be stored.
    // Index of the stored event, or -1.
    int AppendEvent(std::unique_ptr<MidiEvent> event) {
        // The usual case, room in the array, without a call.
        if (event && eventCount_ < slots_ && eventCount_ < maxEvents_) {
            events_[eventCount_] = event.release();
            return eventCount_++;
        }
        return AppendEventSlow(std::move(event));
    }
    // The same for callers that hand over a bare pointer they own.
    int AppendEvent(MidiEvent* event) { return AppendEvent(std::unique_ptr<MidiEvent>(event)); }
    // Order 2 inserts before index, any other order after it.
    int InsertEvent(int index, int order, std::unique_ptr<MidiEvent> event);
    int InsertEvent(int index, int order, MidiEvent* event) {
        return InsertEvent(index, order, std::unique_ptr<MidiEvent>(event));
    }
    void DeleteEvent(int index);
    void DeleteAllEvents();
    void SwapEvents(int i, int j);
    void RemoveClearedEvents();
    // Order 2 places the event before the events already at time, any other
    // order after them; time -1 is the end of the track. Index or -1.
    int InsertEventAtTime(long long time, std::unique_ptr<MidiEvent> event, int order);
    int InsertEventAtTime(long long time, MidiEvent* event, int order) {
        return InsertEventAtTime(time, std::unique_ptr<MidiEvent>(event), order);
    }
    int InsertEventAfterAtTime(long long time, std::unique_ptr<MidiEvent> event) {
        return InsertEventAtTime(time, std::move(event), 1);
    }
    void InsertTimeAt(long long time, int ticks);
    // Moves an event by ticks, trading delta with the next event, so that no
    // other event changes its time. 1 when it fitted.
    int ShiftEvent(int index, int ticks);

    // ---- Queries ----
    int GetFirstChannel() const;
    int GetFirstPortChannel() const;
    int IsDrumChannel(int channel) const;
    int GetFirstProgram() const;
    int GetLastProgramOfChannel(int channel) const;
    int GetXgPartValue(int part) const;
    int GetChannelProgram(int channel) const;
    int IsBendableVoice(int channel) const;
    int FindControlValue(int controller) const;
    int GetMetaText(int type, std::string& out) const;
    int GetTimeSignature(int* code) const;
    int GetTempo(int* microseconds) const;
    int FindKeySignature(std::uint8_t bytes[2], int index) const;
    long long FindMetaTextTime(int type, std::string_view text) const;
    int GetMasterVolume() const;
    // The same without the warning about several.
    MasterVolumeFind FindMasterVolume() const;
    int CountEventsOfChannel(int channel) const;
    int CountNotes() const;
    int CountNotesOfChannel(int channel) const;
    int CountNotesOfPitch(int key) const;
    int CountNotesInRange(long long start, long long end) const;
    int FirstNoteIndex() const;
    long long FirstNoteTimeInRange(long long start, long long end) const;
    long long LastNoteTimeInRange(long long start, long long end) const;
    long long TicksToNextNote(int index) const;
    long long GetEndTime() const;
    long long GetTotalTicks() const;

    // ---- Reporting ----
    static void ShowError(std::uint32_t code);
    // Each warning at most once until called with 0, which clears them all
    // (a file's reading does, as it starts).
    static void ShowWarningOnce(std::uint32_t code);

protected:
    // Absolute times of all events.
    std::vector<long long> AbsoluteTimes() const;
    // Stores the events in order, freeing (and reporting once) those past
    // the array.
    void PutEvents(OwnedEvents events);
    // Puts the events in order and sets deltas from absolute times.
    void PutEventsAtTimes(OwnedEvents events, const std::vector<long long>& times);
    // Deep copies of every event of a track.
    static OwnedEvents CopyEventsOf(const MidiTrackEvents& source);

    int eventCount_ = 0;
    int maxEvents_ = 0;
    int noteMode_ = note_mode::kUnset;

    int AppendEventSlow(std::unique_ptr<MidiEvent> event);
    // The array owns the events it holds; an event leaves it only through
    // this, which empties its slot (the caller closes the gap).
    std::unique_ptr<MidiEvent> TakeAt(int index) {
        return std::unique_ptr<MidiEvent>(std::exchange(events_[index], nullptr));
    }
    // Makes the array hold at least count events (at most MaxEvents()),
    // growing it by doubling. false when it cannot.
    bool Reserve(int count);

    struct FreeDeleter {
        void operator()(MidiEvent** p) const;
    };
    std::unique_ptr<MidiEvent*[], FreeDeleter> events_;
    int slots_ = 0;  // events the array has room for
};

template <typename Take>
void MidiTrackEvents::HandOverEvents(Take take) {
    // The track is empty before the first event leaves, so the slots own
    // nothing and are left as they are. Should take throw, the events not
    // yet handed over are freed with `rest`.
    struct Rest {
        MidiEvent* const* slots;
        int next;
        int end;
        std::unique_ptr<MidiEvent> Next() { return std::unique_ptr<MidiEvent>(slots[next++]); }
        ~Rest() {
            while (next < end)
                Next();
        }
    } rest{events_.get(), 0, std::exchange(eventCount_, 0)};
    // Callers read every event they are handed, and a long track's events
    // lie far apart in memory: each is fetched a few events ahead of its turn.
    constexpr int kFetchAhead = 16;
    while (rest.next < rest.end) {
        if (rest.next + kFetchAhead < rest.end)
            __builtin_prefetch(rest.slots[rest.next + kFetchAhead], 1);
        take(rest.Next());
    }
}
