// Queries: what a track holds, without changing it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "midi/sysex.h"
#include "midi/track_data.h"

namespace {

// The range is half open, so with start 0 and end 480 a time of 0 is inside and a time of 480 is
// not.
bool InRange(long long t, long long start, long long end) {
    return t >= start && t < end;
}

// The value of the first meta of a type; 1 when there is one.
int FirstMetaValue(const MidiTrackEvents& track, int type, int* value) {
    for (int i = 0; i < track.EventCount(); ++i) {
        if (track.Event(i)->IsMeta(type)) {
            // A null value pointer still lets the caller learn whether such a meta exists, with
            // nothing written.
            if (value) *value = track.Event(i)->value;
            return 1;
        }
    }
    return 0;
}

// The most notes sounding at the end of any tick, from the notes of a track
// in length mode, without building its note-on/note-off copy. At one tick
// the copy puts the note-offs before everything else, so a key sounds after
// the tick when a note starts on it there, and stops when only a note ends
// there. -1 when the copy could order a tick otherwise (raw note-ons or
// note-offs, negative deltas, lengths or velocities) or could not hold
// every note-off: the caller then counts on the copy.
int SoundingPeakOfNotes(const MidiTrackEvents& track, int maxEvents) {
    // A channel below 16 times 128 plus a key below 128 fits in 11 bits; for example, channel 9
    // and key 60 give 1212.
    constexpr int kKeyBits = 11;  // channel * 128 + key
    // Deltas are checked to be non-negative before they are added, so start times only grow and
    // this list needs no sort; end times can interleave, so offs is sorted below.
    std::vector<long long> ons;   // start << kKeyBits | key, in start order
    std::vector<long long> offs;  // end << kKeyBits | key
    long long t = 0;
    std::size_t notes = 0;
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        if (e->delta < 0 || e->kind == event_kind::kNoteOn || e->kind == event_kind::kNoteOff)
            return -1;
        t += e->delta;
        if (!e->IsNoteWithLength() || e->length == 0 || e->velocity == 0) continue;
        if (e->length < 0 || e->velocity < 0) return -1;
        // Every kept note is counted, even one the table cannot hold, because each adds a note-off
        // event to the copy; with 100 events and 40 notes, the copy needs 140 slots.
        ++notes;
        if (!SoundingTable::Valid(e->channel, e->note)) continue;
        const long long key = e->channel * 128 + e->note;
        ons.push_back(t << kKeyBits | key);
        offs.push_back((t + e->length) << kKeyBits | key);
    }
    if (static_cast<std::size_t>(track.EventCount()) + notes > static_cast<std::size_t>(maxEvents))
        return -1;
    std::sort(offs.begin(), offs.end());
    auto timeOf = [](long long packed) { return packed >> kKeyBits; };
    auto flagOf = [](SoundingTable& table, long long packed) -> std::uint8_t& {
        // The low 11 bits hold the key; its top bits select the channel row and its low 7 bits the
        // note.
        const long long key = packed & ((1 << kKeyBits) - 1);
        return table.on[key >> 7][key & 127];
    };
    SoundingTable table;
    int sounding = 0;
    int most = 0;
    std::size_t on = 0;
    std::size_t off = 0;
    while (on < ons.size() || off < offs.size()) {
        // The sweep visits each distinct tick once, taking the earlier of the next start and the
        // next end.
        const long long tick = on == ons.size()     ? timeOf(offs[off])
                               : off == offs.size() ? timeOf(ons[on])
                                                    : std::min(timeOf(ons[on]), timeOf(offs[off]));
        // Ends are applied before starts at the same tick, as in the copy; a flag of 0 makes a
        // repeated end of an already silent key change nothing.
        for (; off < offs.size() && timeOf(offs[off]) == tick; ++off) {
            std::uint8_t& flag = flagOf(table, offs[off]);
            sounding -= flag;
            flag = 0;
        }
        // A key that is already sounding is not counted again. For example, one key with notes at
        // 0 to 10 and 5 to 15 gives counts of 1, 1, 0 and 0 at ticks 0, 5, 10 and 15, so the peak
        // is 1, because the end at 10 silences the key.
        for (; on < ons.size() && timeOf(ons[on]) == tick; ++on) {
            std::uint8_t& flag = flagOf(table, ons[on]);
            sounding += 1 - flag;
            flag = 1;
        }
        // The peak is taken after both loops, so it is the count at the end of the tick.
        most = std::max(most, sounding);
    }
    return most;
}

}  // namespace

int MidiTrackEvents::GetFirstChannel() const {
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        // System-exclusive events are passed over even when they carry a channel, as the GS
        // rhythm-part events tested in IsDrumChannel do.
        if (e->channel != kNoChannel && !e->IsSysEx()) return e->channel;
    }
    return kNoChannel;
}

int MidiTrackEvents::GetFirstPortChannel() const {
    int channel = GetFirstChannel();
    if (channel == kNoChannel) return channel;
    // The scan runs from the end, so only the latest instrument-name meta decides; with its SC-88
    // mode text, channel 3 becomes 19.
    for (int i = eventCount_ - 1; i >= 0; --i) {
        const MidiEvent* e = Event(i);
        if (e->IsMeta(meta_type::kInstrumentName))
            return e->IsSc88ModeText() ? channel + 16 : channel;
    }
    return channel;
}

int MidiTrackEvents::IsDrumChannel(int channel) const {
    // Channel 9 always counts as drums; any other channel counts only through a GS rhythm-part
    // system-exclusive event for that channel.
    if (channel == 9) return 1;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (e->IsSysEx() && e->subtype == sysex_class::kGsRhythmPart && e->channel == channel) {
            return 1;
        }
    }
    return 0;
}

// The first non-zero program is returned. If only zero programs occur, the result is 0, and with
// no program change it is -1; for example, programs 0, 0 and 5 give 5.
int MidiTrackEvents::GetFirstProgram() const {
    int found = -1;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (e->kind != event_kind::kProgramChange) continue;
        if (e->value != 0) return e->value;
        found = 0;
    }
    return found;
}

int MidiTrackEvents::GetLastProgramOfChannel(int channel) const {
    // The scan runs backward, so the latest program change of the channel wins.
    for (int i = eventCount_ - 1; i >= 0; --i) {
        const MidiEvent* e = Event(i);
        if (e->kind == event_kind::kProgramChange && e->channel == channel) return e->value;
    }
    return -1;
}

int MidiTrackEvents::GetXgPartValue(int part) const {
    for (int i = eventCount_ - 1; i >= 0; --i) {
        const MidiEvent* e = Event(i);
        const std::uint8_t* d = e->GetData();
        // The length check keeps d[9] inside the data before it is read.
        if (!e->IsSysEx() || !d || e->DataLength() < 10) continue;
        const std::uint8_t head[8] = {
            0xF0, 0x08, 0x43, 0x10, 0x4C, 0x08, static_cast<std::uint8_t>(part), 0x03};
        // The eight leading bytes must match exactly, with the part at index 6 and 0xF7 at index
        // 9; the byte at index 8 is returned, taken from the latest such event.
        if (std::memcmp(d, head, sizeof head) == 0 && d[9] == 0xF7) return d[8];
    }
    return -1;
}

int MidiTrackEvents::GetChannelProgram(int channel) const {
    int program = GetLastProgramOfChannel(channel);
    // The XG part value is used only when the channel has no program change.
    return program >= 0 ? program : GetXgPartValue(channel);
}

int MidiTrackEvents::IsBendableVoice(int channel) const {
    int program = GetChannelProgram(channel);
    // A missing program (-1) and every program up to 15 give 0; for example, 15 gives 0 and 16
    // gives 1.
    return program > 15 && program != 99 ? 1 : 0;
}

int MidiTrackEvents::FindControlValue(int controller) const {
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        // The controller number is held in subtype; the first match wins.
        if (e->kind == event_kind::kControlChange && e->subtype == controller) return e->value;
    }
    return -1;
}

int MidiTrackEvents::GetMetaText(int type, std::string& out) const {
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (!e->IsMeta(type)) continue;
        // Only DataLength bytes of the text are taken.
        out.assign(e->DataText().substr(0, static_cast<std::size_t>(e->DataLength())));
        return 1;
    }
    // out is emptied when no meta of the type exists, so no earlier contents survive.
    out.clear();
    return 0;
}

int MidiTrackEvents::GetTimeSignature(int* code) const {
    return FirstMetaValue(*this, meta_type::kTimeSignature, code);
}

int MidiTrackEvents::GetTempo(int* microseconds) const {
    return FirstMetaValue(*this, meta_type::kTempo, microseconds);
}

int MidiTrackEvents::FindKeySignature(std::uint8_t bytes[2], int index) const {
    // A negative index starts at 0; bytes stays untouched when 0 is returned.
    for (int i = std::max(index, 0); i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        // A key-signature meta with fewer than two data bytes is passed over, not returned.
        if (!e->IsMeta(meta_type::kKeySignature) || !e->GetData() || e->DataLength() < 2) continue;
        bytes[0] = e->GetData()[0];
        bytes[1] = e->GetData()[1];
        return 1;
    }
    return 0;
}

// The time is the sum of deltas up to and including the matching event; the whole stored text must
// equal text.
long long MidiTrackEvents::FindMetaTextTime(int type, std::string_view text) const {
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        t += e->delta;
        if (e->IsMeta(type) &&
            e->DataText().substr(0, static_cast<std::size_t>(e->DataLength())) == text) {
            return t;
        }
    }
    return -1;
}

int MidiTrackEvents::GetMasterVolume() const {
    // When several master-volume events exist, the last one read gives the volume, and the warning
    // is shown once.
    const MasterVolumeFind find = FindMasterVolume();
    if (find.count > 1) ShowWarningOnce(mdtk::kSeveralMasterVolumes);
    return find.volume;
}

MasterVolumeFind MidiTrackEvents::FindMasterVolume() const {
    MasterVolumeFind find;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (e->IsSysEx() && e->subtype == sysex_class::kMasterVolume) {
            find.volume = e->value;
            ++find.count;
        }
    }
    return find;
}

int MidiTrackEvents::CountEventsOfChannel(int channel) const {
    int n = 0;
    for (int i = 0; i < eventCount_; ++i)
        n += Event(i)->channel == channel;
    return n;
}

int MidiTrackEvents::CountNotes() const {
    int n = 0;
    for (int i = 0; i < eventCount_; ++i)
        n += Event(i)->IsNoteStart();
    return n;
}

int MidiTrackEvents::CountNotesOfChannel(int channel) const {
    // Counting requires length mode; any other mode reports an internal error and yields 0.
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    int n = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        // Notes with velocity 0 are not counted.
        n += e->IsNoteWithLength() && e->velocity > 0 && e->channel == channel;
    }
    return n;
}

int MidiTrackEvents::CountNotesOfPitch(int key) const {
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    int n = 0;
    for (int i = 0; i < eventCount_; ++i)
        n += Event(i)->IsNoteWithLength() && Event(i)->note == key;
    return n;
}

int MidiTrackEvents::CountNotesInRange(long long start, long long end) const {
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    int n = 0;
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        t += Event(i)->delta;
        // Only a note's start time is tested against the range, not its end.
        n += Event(i)->IsNoteWithLength() && InRange(t, start, end);
    }
    return n;
}

int MidiTrackEvents::FirstNoteIndex() const {
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    for (int i = 0; i < eventCount_; ++i) {
        if (Event(i)->IsNoteWithLength()) return i;
    }
    return -1;
}

// The scan stops at the first event at or past end; 0 is returned when no note starts in the
// range.
long long MidiTrackEvents::FirstNoteTimeInRange(long long start, long long end) const {
    long long t = 0;
    for (int i = 0; i < eventCount_; ++i) {
        t += Event(i)->delta;
        if (t >= end) break;
        if (t >= start && Event(i)->IsNoteStart()) return t;
    }
    return 0;
}

long long MidiTrackEvents::LastNoteTimeInRange(long long start, long long end) const {
    long long t = 0;
    long long last = 0;
    for (int i = 0; i < eventCount_; ++i) {
        t += Event(i)->delta;
        if (t >= end) break;
        if (t >= start && Event(i)->IsNoteStart()) last = t;
    }
    return last;
}

long long MidiTrackEvents::TicksToNextNote(int index) const {
    long long ticks = 0;
    // Ticks are summed from the event after index, so the delta of index itself is left out; for
    // example, deltas of 10 and 20, with a note at the second, give 30.
    for (int i = std::max(index + 1, 0); i < eventCount_; ++i) {
        ticks += Event(i)->delta;
        if (Event(i)->IsNoteStart()) return ticks;
    }
    return -1;
}

long long MidiTrackEvents::GetEndTime() const {
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    long long t = 0;
    long long end = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        t += e->delta;
        end = std::max(end, t);
        // A note ending after the last event extends the end time past it.
        if (e->IsNoteWithLength()) end = std::max(end, t + e->length);
    }
    return end;
}

long long MidiTrackEvents::GetTotalTicks() const {
    // In mode 2 the note-on/off form would end at the latest note end of the
    // notes it keeps (length and velocity not 0), or at the last event.
    long long t = 0;
    long long end = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        t += e->delta;
        if (noteMode_ == note_mode::kLength && e->IsNoteWithLength() && e->length != 0 &&
            e->velocity != 0) {
            // A negative length counts as 0; in other modes only event times count.
            end = std::max(end, t + std::max(e->length, 0));
        }
    }
    return std::max(t, end);
}

int MidiTrackData::GetMaxPolyphony() const {
    if (noteMode_ != note_mode::kLength) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    // Only when the fast path returns -1 is the converted copy built.
    const int peak = SoundingPeakOfNotes(*this, maxEvents_);
    if (peak >= 0) return peak;
    MidiTrackData copy(*this, capacity_);
    copy.ConvertToNoteOnOff();
    SoundingTable table;
    int sounding = 0;
    int most = 0;
    for (int i = 0; i < copy.eventCount_; ++i) {
        const MidiEvent* e = copy.Event(i);
        // The count is taken before applying the first event of a later tick, so it is the count
        // at the end of the previous tick; at the last event, the count is taken before that event
        // applies.
        if (e->delta > 0 || i == copy.eventCount_ - 1) most = std::max(most, sounding);
        if (!SoundingTable::Valid(e->channel, e->note)) continue;
        std::uint8_t& flag = table.on[e->channel][e->note];
        // A note-on for a key already sounding and a note-off for a silent key leave the count
        // unchanged.
        if (e->IsNoteOn() && !flag) {
            flag = 1;
            ++sounding;
        } else if (e->IsNoteOff() && flag) {
            flag = 0;
            --sounding;
        }
    }
    return most;
}

int MidiTrackData::HasOverlappingNotes() const {
    if (noteMode_ == note_mode::kLength) {
        MidiTrackData copy(*this, capacity_);
        copy.ConvertToNoteOnOff();
        // This relies on the conversion leaving length mode, so the call takes the scanning branch
        // below.
        return copy.HasOverlappingNotes();
    }
    SoundingTable table;
    int found = 0;
    for (int i = 0; i < eventCount_; ++i) {
        const MidiEvent* e = Event(i);
        if (!e->IsNoteOn() && !e->IsNoteOff()) continue;
        // A note outside 0–127 is reported and ignored.
        if (e->note < 0 || e->note > 127) {
            ShowError(mdtk::kWrongNote);
            continue;
        }
        if (!SoundingTable::Valid(e->channel, e->note)) continue;
        std::uint8_t& flag = table.on[e->channel][e->note];
        if (e->IsNoteOn()) {
            // Overlap means a second note-on for the same channel and key before a note-off clears
            // it.
            if (flag) found = 1;
            flag = 1;
        } else {
            flag = 0;
        }
    }
    return found;
}
