// The "MTrk" chunk of a Standard MIDI File: the reader that turns a chunk
// into the events of a plain track (SmfTrack) and the writer that turns a
// track's events back into a chunk. Every read is bounded by the copy of the
// chunk; every write by the track's block.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/byte_cursor.h"
#include "core/reporters.h"
#include "core/read_log.h"
#include "midi/f0_data.h"
#include "midi/smf_reader.h"
#include "midi/track_data.h"

namespace {

constexpr int kHeaderSize = 8;
// Chunk bytes per event in a typical file (a note-on and its note-off take
// about eight), for sizing the arrays before a chunk is read.
constexpr int kBytesPerEvent = 6;

bool IsChunkId(const std::uint8_t* p) {
    return std::memcmp(p, "MTrk", 4) == 0 || std::memcmp(p, "XFKM", 4) == 0 ||
           std::memcmp(p, "XFIH", 4) == 0;
}

bool IsStatusByte(int b) {
    return (b >= 0x80 && b <= 0xEF) || b == 0xF0 || b == 0xF7 || b == 0xFF;
}

// Data bytes of a channel message by its kind.
int ChannelDataBytes(int kind) {
    return kind == event_kind::kProgramChange || kind == event_kind::kChannelPressure ? 1 : 2;
}

// Size of the fixed-size meta types; -1 for the counted ones.
int FixedMetaSize(int type) {
    switch (type) {
        case meta_type::kSequenceNumber:
            return 2;
        case meta_type::kChannelPrefix:
            return 1;
        case meta_type::kEndOfTrack:
            return 0;
        case meta_type::kTempo:
            return 3;
        case meta_type::kSmpteOffset:
            return 5;
        case meta_type::kTimeSignature:
            return 4;
        case meta_type::kKeySignature:
            return 2;
        default:
            return -1;
    }
}

// The plain track being read, appended to as a track is: its array grows by
// doubling up to capacity / 3 events, and an event past that is refused,
// reported and freed.
class ReadTrack {
public:
    explicit ReadTrack(SmfTrack& track) : track_(track) {}

    bool IsFull() const { return track_.count >= track_.maxEvents; }
    MidiEvent* Event(int index) const {
        return index >= 0 && index < track_.count ? track_.events[index] : nullptr;
    }
    MidiEvent* LastEvent() const { return Event(track_.count - 1); }
    int AppendEvent(std::unique_ptr<MidiEvent> event) {
        // The usual case, room in the array, without a call.
        if (event && track_.count < track_.slots && track_.count < track_.maxEvents) {
            track_.events[track_.count] = event.release();
            return track_.count++;
        }
        return AppendEventSlow(std::move(event));
    }
    // Makes the array hold at least count events (at most maxEvents), as
    // MidiTrackEvents::Reserve does. false when it cannot.
    bool Reserve(int count) {
        if (count <= track_.slots) return true;
        if (count > track_.maxEvents) return false;
        constexpr int kFirstSlots = 32;
        const int most = track_.maxEvents;
        const int grown = track_.slots > most / 2 ? most : std::max(kFirstSlots, 2 * track_.slots);
        const int slots = std::min(most, std::max(count, grown));
        void* fresh =
            std::realloc(track_.events.get(), static_cast<std::size_t>(slots) * sizeof(MidiEvent*));
        if (!fresh) {
            ShowGeneralError(gene::kNeedsMoreMemory);
            return false;
        }
        track_.events.release();
        track_.events.reset(static_cast<MidiEvent**>(fresh));
        track_.slots = slots;
        return true;
    }

private:
    // Out of line, so that the usual case stays small where it is used.
    [[gnu::noinline]] int AppendEventSlow(std::unique_ptr<MidiEvent> event) {
        if (!event) {
            MidiTrackData::ShowError(mdtk::kInternal);
            return -1;
        }
        if (IsFull() || !Reserve(track_.count + 1)) {
            MidiTrackData::ShowError(mdtk::kLargeData);
            return -1;
        }
        track_.events[track_.count] = event.release();
        return track_.count++;
    }

    SmfTrack& track_;
};

// A finding of the chunk being read into the reading's log, once per kind,
// with the chunk's number and the byte where it was first found.
void LogRead(SmfReadState& state, const ReporterWords& words, std::uint32_t code,
             std::size_t offset) {
    ReadFinding finding{&words, words.kind, words.firstTelling != nullptr, code, 0, offset, 1};
    finding.track = state.track;
    state.log->AddOnce(finding);
}

bool IsTextMeta(int type) {
    return (type >= meta_type::kText && type <= meta_type::kCuePoint) ||
           type == meta_type::kSequencerSpecific;
}

// Notes with length made while a chunk is read: each note-on becomes a note
// (kind 16) and each note-off closes the oldest open note of its channel and
// key, the way MidiTrackData::ConvertToNoteLength pairs them, without making
// a record for the note-off. Deltas come from absolute times, so a note-off's
// time passes on to the next event kept. While a note is open, its record
// holds what pairing needs, so nothing grows per event: its length and
// subtype fields the low and high halves of its start time, and its value
// field the next open note of its key (notes use neither subtype nor value;
// both are 0 again once the note is closed). Every note the file holds is
// kept, as players sound it: one whose note-off falls on its own tick lasts
// a tick, and one left open sounds until the next note of its key starts,
// or until the track ends.
class NotePairing {
public:
    // The lists of a channel are set up when its first note comes, so a
    // track of one channel does not clear the lists of all sixteen.
    NotePairing() {}

    // Takes the event read at time now; false when it was not stored.
    bool Take(ReadTrack& track, std::unique_ptr<MidiEvent> event, long long now) {
        if (event->kind == event_kind::kNoteOff) {
            Close(track, event->channel, event->note, now);
            return true;
        }
        // A meta read over (an unknown type): the conversion would remove it.
        if (event->kind == event_kind::kCleared) return true;
        event->delta = TicksOf(now - kept_);
        const bool note = event->kind == event_kind::kNoteOn;
        if (note) {
            event->kind = event_kind::kNote;
            SetStart(*event, now);
            event->value = kNone;
        }
        const int slot = note ? Slot(*event) : -1;
        if (slot >= 0) Ready(slot / 128);
        const int index = track.AppendEvent(std::move(event));
        if (index < 0) return false;
        kept_ = now;
        if (slot >= 0) {
            const auto s = static_cast<std::size_t>(slot);
            if (tail_[s] == kNone) {
                head_[s] = index + 1;
            } else {
                track.Event(tail_[s] - 1)->value = index + 1;
            }
            tail_[s] = index + 1;
            ++open_;
        }
        return true;
    }

    // A note-off of a channel and key at time now closes the oldest open
    // note of that key.
    void Close(ReadTrack& track, int channel, int key, long long now) {
        if (!SoundingTable::Valid(channel, key) || !ready_[static_cast<std::size_t>(channel)])
            return;
        const auto slot = static_cast<std::size_t>(channel * 128 + key);
        if (head_[slot] == kNone) return;
        MidiEvent* note = track.Event(head_[slot] - 1);
        head_[slot] = note->value;
        if (head_[slot] == kNone) tail_[slot] = kNone;
        --open_;
        End(*note, now);
    }

    // Ends the notes left open when the track ends at time end: each at the
    // start of the next open note of its key (the notes a key holds open are
    // its latest, as note-offs close the oldest first), the last at end.
    // The count of notes so ended.
    long long EndOpenNotes(ReadTrack& track, long long end) {
        long long ended = 0;
        for (std::size_t slot = 0; open_ > 0 && slot < head_.size(); ++slot) {
            if (!ready_[slot / 128]) continue;
            // Each step takes one open note off the list, so the walk ends.
            while (head_[slot] != kNone && open_ > 0) {
                MidiEvent* note = track.Event(head_[slot] - 1);
                head_[slot] = note->value;
                const long long next =
                    head_[slot] == kNone ? end : Start(*track.Event(head_[slot] - 1));
                End(*note, next);
                --open_;
                ++ended;
            }
            tail_[slot] = kNone;
        }
        return ended;
    }

    // Time of the last event kept.
    long long Kept() const { return kept_; }

private:
    // A span of ticks as a tune holds it: files may place events more than
    // 2^31 ticks apart, which no delta or length of a tune can hold; such a
    // span is held as the longest there is.
    static int TicksOf(long long span) {
        return static_cast<int>(std::min<long long>(span, INT_MAX));
    }

    static void SetStart(MidiEvent& note, long long time) {
        const auto bits = static_cast<std::uint64_t>(time);
        note.length = static_cast<int>(static_cast<std::uint32_t>(bits));
        note.subtype = static_cast<int>(static_cast<std::uint32_t>(bits >> 32));
    }
    static long long Start(const MidiEvent& note) {
        const std::uint64_t high = static_cast<std::uint32_t>(note.subtype);
        return static_cast<long long>(high << 32 | static_cast<std::uint32_t>(note.length));
    }

    // A note of at least a tick, ended at time end; its pairing fields are
    // cleared.
    static void End(MidiEvent& note, long long end) {
        const long long length = std::max(end - Start(note), 1LL);
        note.value = 0;
        note.subtype = 0;
        note.length = TicksOf(length);
    }

    static int Slot(const MidiEvent& e) {
        return SoundingTable::Valid(e.channel, e.note) ? e.channel * 128 + e.note : -1;
    }

    // Open notes are linked first in, first out per channel and key, by
    // event index + 1 (0 ends a list).
    static constexpr int kNone = 0;
    void Ready(int channel) {
        if (ready_[static_cast<std::size_t>(channel)]) return;
        const auto first = static_cast<std::ptrdiff_t>(channel * 128);
        std::fill(head_.begin() + first, head_.begin() + first + 128, kNone);
        std::fill(tail_.begin() + first, tail_.begin() + first + 128, kNone);
        ready_[static_cast<std::size_t>(channel)] = true;
    }
    // A channel's lists hold values only once it is ready.
    std::array<bool, 16> ready_{};
    std::array<int, 16 * 128> head_;
    std::array<int, 16 * 128> tail_;
    long long open_ = 0;      // notes not yet closed
    long long kept_ = 0;
};

// One pass over the chunk held in a track's block, read through a bounded
// cursor. Readers return false when the event could not be read (after
// logging why); the pass then stops.
class ChunkReader {
public:
    ChunkReader(std::span<const std::uint8_t> chunk, SmfReadState* state)
        : cursor_(chunk), state_(state) {}
    ~ChunkReader() { state_->eventsRead += eventsRead_; }

    // 1 when the chunk was read to its end. With pairing, notes are stored
    // with their lengths and note-offs are not stored.
    int Run(ReadTrack& track, NotePairing* pairing) {
        if (!cursor_.Skip(kHeaderSize)) return 1;
        pairing_ = pairing;
        while (!cursor_.AtEnd()) {
            if (track.IsFull()) {
                Report(mdtk::kLargeData);
                return 0;
            }
            if (!ReadNextEvent(track)) return 0;
        }
        return 1;
    }

    // Absolute time of the last event read, and whether it was an End of
    // Track.
    long long Now() const { return now_; }
    bool EndedInEndOfTrack() const { return lastWasEnd_; }

private:
    // Bytes that are no event are passed over up to the next status byte,
    // which starts the event of the same delta; every pass over them moves on
    // by at least one byte.
    bool ReadNextEvent(ReadTrack& track) {
        std::uint32_t delta = 0;
        // The delta must be followed by at least the event's first byte.
        if (!ReadDelta(delta) || cursor_.AtEnd()) return Truncated();
        for (;;) {
            if (cursor_.Peek().value_or(0) > event_kind::kSysEx) {
                if (!PassSystemBytes()) return false;
                if (cursor_.AtEnd()) return true;
            }
            if (pairing_ && ReadNote(track, delta)) return true;
            auto event = std::make_unique<MidiEvent>(static_cast<int>(delta));
            if (ReadEvent(*event)) return Keep(track, std::move(event), delta);
            if (!skipped_) return false;
            skipped_ = false;
            if (cursor_.AtEnd()) return true;
        }
    }

    // A system status byte other than a system exclusive: an undefined one
    // (0xF4, 0xF5, 0xF9, 0xFD) ends the reading of the file, as it ends a
    // player's; the defined ones have no place in a file and are passed over
    // with their data bytes. false when the file cannot be read on.
    bool PassSystemBytes() {
        const int b = cursor_.Peek().value_or(0);
        if (b <= event_kind::kSysEx || b == event_kind::kEscapedSysEx || b == event_kind::kMeta)
            return true;
        if (b == 0xF4 || b == 0xF5 || b == 0xF9 || b == 0xFD) {
            state_->refused = true;
            Mend(smfr::kUndefinedStatus);
            return false;
        }
        Resync();
        return true;
    }

    // Passes over the byte at the cursor and the data bytes after it.
    void Resync() {
        Mend(smfr::kStrayBytes);
        cursor_.Skip(1);
        while (cursor_.Peek().value_or(0x80) < 0x80)
            cursor_.Skip(1);
        skipped_ = true;
    }

    bool Keep(ReadTrack& track, std::unique_ptr<MidiEvent> event, std::uint32_t delta) {
        now_ += delta;
        lastWasEnd_ = event->IsEndOfTrack();
        ++eventsRead_;
        if (pairing_) {
            pairing_->Take(track, std::move(event), now_);
        } else {
            track.AppendEvent(std::move(event));
        }
        return true;
    }

    bool ReadDelta(std::uint32_t& delta) {
        // Most deltas are a single byte.
        const auto first = cursor_.Peek();
        if (first && *first < 0x80) {
            delta = *first;
            return cursor_.Skip(1);
        }
        return cursor_.ReadVarLen(delta);
    }

    // While pairing, note messages, the bulk of most files, are read here
    // with the same running status and repairs as DecodeEvent: a note-off
    // only closes its note, without making an event, and a note-on makes
    // its note straight away. false (and nothing read) when the bytes are
    // not a whole note message.
    bool ReadNote(ReadTrack& track, std::uint32_t delta) {
        const int b = cursor_.Peek().value_or(0);
        const bool explicitStatus = IsStatusByte(b);
        const int status = explicitStatus ? b : state_->runningStatus;
        const int kind = status & 0xF0;
        if (kind != event_kind::kNoteOff && kind != event_kind::kNoteOn) return false;
        const std::size_t start = explicitStatus ? 1 : 0;
        const auto message = cursor_.Take(start + 2);
        if (message.empty()) return false;
        const int key = DataByte(message[start]);
        const int velocity = Velocity(kind, message[start + 1]);
        if (explicitStatus) state_->runningStatus = status;
        now_ += delta;
        lastWasEnd_ = false;
        ++eventsRead_;
        if (kind == event_kind::kNoteOn && velocity != 0) {
            auto event = std::make_unique<MidiEvent>(static_cast<int>(delta));
            event->kind = event_kind::kNoteOn;
            event->channel = status & 0x0F;
            event->note = key;
            event->velocity = velocity;
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status),
                                           static_cast<std::uint8_t>(key),
                                           static_cast<std::uint8_t>(velocity)};
            event->SetData(bytes, 3);
            pairing_->Take(track, std::move(event), now_);
            return true;
        }
        pairing_->Close(track, status & 0x0F, key, now_);
        return true;
    }

    bool ReadEvent(MidiEvent& event) {
        const int b = cursor_.Peek().value_or(0);
        if (IsStatusByte(b)) {
            if (b != event_kind::kMeta) state_->runningStatus = b;
            return DecodeEvent(event, b, false);
        }
        // Running status: the byte is the first data byte of a message with
        // the last status read. Only channel messages can run on.
        const int status = state_->runningStatus;
        reported_ = false;
        const bool read = status >= 0x80 && status <= 0xEF && DecodeEvent(event, status, true);
        if (!read && !reported_) return Undefined();
        return read;
    }

    // Decodes one event by its status; running says the status byte is not
    // in the chunk.
    bool DecodeEvent(MidiEvent& event, int status, bool running) {
        if (status == event_kind::kMeta) return DecodeMetaEvent(event);
        if (status == event_kind::kSysEx) return DecodeCounted(event, event_kind::kSysEx);
        if (status == event_kind::kEscapedSysEx) {
            return DecodeCounted(event, event_kind::kEscapedSysEx);
        }
        const int kind = status & 0xF0;
        const int count = ChannelDataBytes(kind);
        const std::size_t start = running ? 0 : 1;
        if (!cursor_.Has(start + static_cast<std::size_t>(count))) return Truncated();
        // The message takes its count of data bytes whatever they hold; a
        // program keeps its own repair.
        std::uint8_t first = cursor_.Peek(start).value_or(0);
        if (kind != event_kind::kProgramChange) first = DataByte(first);
        const std::uint8_t second =
            count > 1 ? Velocity(kind, cursor_.Peek(start + 1).value_or(0)) : 0;
        cursor_.Skip(start + static_cast<std::size_t>(count));
        event.kind = kind;
        event.channel = status & 0x0F;
        SetChannelFields(event, kind, first, second);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), first, second};
        event.SetData(bytes, 1 + count);
        return true;
    }

    // A data byte of 0x80 or more inside a channel message is read without
    // its top bit, as players read it, and the message goes on.
    std::uint8_t DataByte(std::uint8_t byte) {
        if (byte < 0x80) return byte;
        Mend(smfr::kHighDataByte);
        return static_cast<std::uint8_t>(byte & 0x7F);
    }

    // The second data byte, read as DataByte reads it; but a note-on's
    // velocity byte of 0x80 was no note-off: it sounds at 127, the loudest,
    // as the 128 it holds was meant.
    std::uint8_t Velocity(int kind, std::uint8_t byte) {
        const std::uint8_t value = DataByte(byte);
        return kind == event_kind::kNoteOn && byte != 0 && value == 0 ? 127 : value;
    }

    void SetChannelFields(MidiEvent& event, int kind, int first, int second) {
        switch (kind) {
            case event_kind::kNoteOff:
            case event_kind::kNoteOn:
                event.note = first;
                event.velocity = second;
                if (kind == event_kind::kNoteOn && event.velocity == 0) {
                    event.kind = event_kind::kNoteOff;
                }
                break;
            case event_kind::kPolyPressure:
            case event_kind::kPitchBend:
                event.note = first;
                event.value = second;
                break;
            case event_kind::kControlChange:
                event.subtype = first;
                event.value = second;
                break;
            case event_kind::kProgramChange:
                event.value = first;
                if (event.value >= 128) {
                    Report(mdtk::kWrongProgram);
                    event.value = 0;
                }
                break;
            default:  // channel pressure
                event.value = first;
                break;
        }
    }

    // F0 or F7, its length count, the counted bytes: a system-exclusive
    // message, or a continuation packet of a divided message or bytes sent
    // as they are (F7). The event keeps the bytes as the file has them: a
    // divided message (no F7 at its end, continued by F7 packets) stays as
    // it is, and so does a count whose first byte happens to be F7. Only a
    // whole message is classified.
    bool DecodeCounted(MidiEvent& event, int kind) {
        const auto bytes = CountedBytes();
        if (bytes.empty()) return Truncated();
        event.kind = kind;
        event.SetData(bytes.data(), static_cast<int>(bytes.size()));
        if (kind == event_kind::kSysEx && bytes.back() == 0xF7) {
            MidiTrackData::ClassifySysEx(&event);
        }
        WarnIfLarge(event);
        return true;
    }

    // The bytes of an event made of a status byte, a length count and the
    // bytes counted, read whole; nothing (and nothing read) when the count or
    // the bytes run past the chunk.
    std::span<const std::uint8_t> CountedBytes() {
        const auto rest = cursor_.Rest();
        ByteCursor counted(rest);
        std::uint32_t count = 0;
        if (!counted.Skip(1) || !counted.ReadVarLen(count) || !counted.Skip(count)) return {};
        return cursor_.Take(counted.Offset());
    }

    bool DecodeMetaEvent(MidiEvent& event) {
        const auto rest = cursor_.Rest();
        ByteCursor meta(rest);
        std::uint8_t type = 0;
        std::uint32_t count = 0;
        if (!meta.Skip(1) || !meta.ReadByte(type) || !meta.ReadVarLen(count) || !meta.Has(count)) {
            return Truncated();
        }
        const auto data = meta.Take(count);
        cursor_.Skip(meta.Offset());
        event.kind = event_kind::kMeta;
        event.subtype = type;
        if (FixedMetaSize(type) >= 0) {
            DecodeFixedMeta(event, data);
        } else {
            DecodeMetaData(event, data);
        }
        return true;
    }

    // The fixed-size types take their standard size whatever the length
    // byte says; missing bytes read as 0.
    void DecodeFixedMeta(MidiEvent& event, std::span<const std::uint8_t> data) {
        const int size = FixedMetaSize(event.subtype);
        std::uint8_t bytes[5] = {};
        std::copy_n(data.begin(),
                    std::min<std::size_t>(static_cast<std::size_t>(size), data.size()), bytes);
        static constexpr std::uint8_t kZeros[5] = {};
        switch (event.subtype) {
            case meta_type::kEndOfTrack:
                break;
            case meta_type::kTempo:
                event.value = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
                if (event.value == 0) {
                    Report(mdtk::kWrongTempo);
                    event.value = kDefaultTempo;
                }
                event.SetData(kZeros, size);
                break;
            case meta_type::kTimeSignature:
                event.value = MidiTrackData::MakeTimeSignatureCode(bytes[0], bytes[1]);
                if (bytes[0] == 0 || bytes[1] == 0) {
                    Report(mdtk::kTimeSignError);
                    event.value = 4 * 256 + 4;
                    static constexpr std::uint8_t kFourFour[4] = {4, 2, 24, 8};
                    std::memcpy(bytes, kFourFour, 4);
                }
                event.SetData(bytes, size);
                break;
            case meta_type::kKeySignature:
                event.SetData(bytes, size);
                break;
            default:  // sequence number, channel prefix, SMPTE offset
                event.SetData(kZeros, size);
                break;
        }
    }

    // The counted types: texts keep their bytes (an empty one becomes a
    // single zero byte); unknown types are read over and cleared.
    void DecodeMetaData(MidiEvent& event, std::span<const std::uint8_t> data) {
        int type = event.subtype;
        if (type == meta_type::kDeviceName) type = meta_type::kInstrumentName;
        if (!IsTextMeta(type)) {
            event.Clear();
            return;
        }
        event.subtype = type;
        static constexpr std::uint8_t kZero[1] = {0};
        if (data.empty()) {
            event.SetData(kZero, 1);
        } else {
            event.SetData(data.data(), static_cast<int>(data.size()));
        }
        WarnIfLarge(event);
    }

    // Large events are kept; MusicEvent's finding about them is told once
    // per file, with their count, rather than once per event stored.
    void WarnIfLarge(const MidiEvent& event) {
        if (event.DataLength() >= MusicEvent::kLargeData && event.subtype != 127) {
            Warn(mdtk::kLargeEvent);
        }
        if (event.DataLength() > MusicEvent::kLargeData) Log(kMusicEventWords, muev::kDataTooLarge);
    }

    // An event cut off by the chunk's end is dropped; the chunk ends there.
    bool Truncated() {
        state_->damaged = true;
        Mend(smfr::kCutEvent);
        reported_ = true;
        return false;
    }

    // Bytes that are no event are passed over.
    bool Undefined() {
        Resync();
        reported_ = true;
        return false;
    }

    void Report(std::uint32_t code) { Log(kTrackReadErrorWords, code); }
    void Warn(std::uint32_t code) { Log(kTrackReadWarningWords, code); }
    void Mend(std::uint32_t code) { Log(kSmfReaderWords, code); }

    // A finding into the reading's log, once per kind, with the chunk and
    // the byte where it was first found.
    void Log(const ReporterWords& words, std::uint32_t code) {
        LogRead(*state_, words, code, state_->chunkOffset + cursor_.Offset());
    }

    ByteCursor cursor_;
    SmfReadState* state_;
    bool reported_ = false;
    bool skipped_ = false;  // the last try passed over bytes that are no event
    long long eventsRead_ = 0;
    NotePairing* pairing_ = nullptr;
    long long now_ = 0;
    bool lastWasEnd_ = false;
};

// A system-exclusive event or packet: its status byte, a length count and
// the bytes counted. A block whose count tells the bytes after it is written
// as it stands; any other block is written with the count of the bytes after
// its count (after its status byte when no count can be read there), so the
// count written always matches the bytes written.
int EncodeCounted(const MidiEvent& e, std::uint8_t* out) {
    const std::uint8_t* d = e.GetData();
    const int n = e.DataLength();
    if (n < 2 || !d || d[0] != e.kind) return 0;
    std::uint32_t count = 0;
    const int used = ReadVarLen(d + 1, static_cast<std::size_t>(n - 1), &count);
    if (used > 0 && count == static_cast<std::uint32_t>(n - 1 - used)) {
        if (out) std::memcpy(out, d, static_cast<std::size_t>(n));
        return n;
    }
    const std::uint8_t* message = d + 1 + used;
    const int size = n - 1 - used;
    std::uint8_t head[5] = {d[0]};
    const int counted = WriteVarLen(static_cast<std::uint32_t>(size), head + 1);
    if (counted == 0) return 0;
    if (out) {
        std::memcpy(out, head, static_cast<std::size_t>(1 + counted));
        std::memcpy(out + 1 + counted, message, static_cast<std::size_t>(size));
    }
    return 1 + counted + size;
}

// Writes (out non-null) or counts the bytes of an event as written; 0 for an
// event that is not written.
// Inlined where it is called, so that the count and the write of an event each
// get their own specialised copy.
[[gnu::always_inline]] inline int Encode(const MidiEvent& e, std::uint8_t* out) {
    std::uint8_t scratch[8];
    std::uint8_t* b = out ? out : scratch;
    auto data = [](int v) { return static_cast<std::uint8_t>(v & 0x7F); };
    if (e.IsChannelMessage()) {
        if (e.channel < 0 || e.channel > 15) return 0;
        b[0] = static_cast<std::uint8_t>(e.kind | e.channel);
        switch (e.kind) {
            case event_kind::kNoteOff:
                b[1] = data(e.note);
                b[2] = 0x40;
                return 3;
            case event_kind::kNoteOn:
                b[1] = data(e.note);
                b[2] = data(e.velocity);
                return 3;
            case event_kind::kPolyPressure:
                b[1] = data(e.note);
                b[2] = data(e.value);
                return 3;
            case event_kind::kControlChange:
                b[1] = data(e.subtype);
                b[2] = data(e.value);
                return 3;
            case event_kind::kProgramChange:
            case event_kind::kChannelPressure:
                b[1] = data(e.value);
                return 2;
            default:  // pitch bend
                b[1] = data(e.note);
                b[2] = data(e.value);
                return 3;
        }
    }
    if (e.kind == event_kind::kSysEx || e.kind == event_kind::kEscapedSysEx) {
        return EncodeCounted(e, out);
    }
    if (e.kind != event_kind::kMeta || e.subtype < 0 || e.subtype > 0x7F) return 0;
    // Meta: FF, type, the length as a variable-length number, the data.
    std::uint8_t fixed[4];
    const std::uint8_t* bytes = e.GetData();
    int n = e.DataLength();
    if (e.IsEndOfTrack()) {
        n = 0;
    } else if (e.subtype == meta_type::kTempo) {
        fixed[0] = static_cast<std::uint8_t>(e.value >> 16);
        fixed[1] = static_cast<std::uint8_t>(e.value >> 8);
        fixed[2] = static_cast<std::uint8_t>(e.value);
        bytes = fixed;
        n = 3;
    } else if (e.subtype == meta_type::kTimeSignature && n < 4) {
        int length = 0;
        TimeSignatureBytes(e.value, fixed, &length);
        bytes = fixed;
        n = 4;
    } else if (e.subtype == meta_type::kTimeSignature) {
        n = 4;
    }
    std::uint8_t count[4];
    int used = WriteVarLen(static_cast<std::uint32_t>(n), count);
    if (out) {
        out[0] = 0xFF;
        out[1] = static_cast<std::uint8_t>(e.subtype);
        std::memcpy(out + 2, count, static_cast<std::size_t>(used));
        if (n > 0) std::memcpy(out + 2 + used, bytes, static_cast<std::size_t>(n));
    }
    return 2 + used + n;
}

}  // namespace

namespace {

// Parses the chunk copied into the track into events (mode 1, or mode 2 when
// the state asks for notes with length), ending in an End of Track (one is
// added when the chunk has none), its findings into the state's log. 1 when
// every event was read.
int ParseChunk(SmfTrack& read, SmfReadState& state) {
    ReadTrack track(read);
    ChunkReader reader({read.chunk.data(), static_cast<std::size_t>(read.length)}, &state);
    // Room for the events a chunk of this size usually holds, so that the
    // array rarely grows while it is read.
    track.Reserve(std::min(read.maxEvents, read.length / kBytesPerEvent));
    std::unique_ptr<NotePairing> pairing;
    if (state.notesWithLength) pairing = std::make_unique<NotePairing>();
    int result = reader.Run(track, pairing.get());
    read.noteMode = note_mode::kNoteOnOff;
    // A track read from a file always ends in an End of Track, so that it
    // can be written back: a chunk without one (or cut short) gets one at
    // the time of its last event.
    if (!reader.EndedInEndOfTrack() || !track.LastEvent()) {
        if (!state.damaged) LogRead(state, kSmfReaderWords, smfr::kNoEndOfTrack, state.chunkOffset);
        const long long kept = pairing ? pairing->Kept() : reader.Now();
        auto end = std::make_unique<MidiEvent>(static_cast<int>(reader.Now() - kept));
        end->kind = event_kind::kMeta;
        end->subtype = meta_type::kEndOfTrack;
        track.AppendEvent(std::move(end));
    }
    if (pairing) {
        // Notes without a note-off sound on as players hold them.
        if (pairing->EndOpenNotes(track, reader.Now()) > 0)
            LogRead(state, kSmfReaderWords, smfr::kNoNoteOff, state.chunkOffset);
        read.noteMode = note_mode::kLength;
    }
    return result;
}

}  // namespace

void SmfTrack::FreeSlots::operator()(MidiEvent** p) const {
    std::free(p);
}

namespace {

// Frees the events a plain track still holds, quietly as a track does: each
// leaves its slot owned, as an event leaves a track's array, and is freed so.
void FreeEvents(SmfTrack& track) {
    if (!track.events) return;
    for (int i = 0; i < track.count; ++i)
        std::unique_ptr<MidiEvent>(std::exchange(track.events[i], nullptr)).reset();
    track.count = 0;
    track.slots = 0;
    track.events.reset();
}

}  // namespace

SmfTrack& SmfTrack::operator=(SmfTrack&& other) noexcept {
    if (this == &other) return *this;
    FreeEvents(*this);
    events = std::move(other.events);
    count = std::exchange(other.count, 0);
    slots = std::exchange(other.slots, 0);
    noteMode = other.noteMode;
    capacity = other.capacity;
    maxEvents = other.maxEvents;
    chunk = std::move(other.chunk);
    length = other.length;
    return *this;
}

SmfTrack::~SmfTrack() {
    FreeEvents(*this);
}

SmfTrack ReadTrackChunk(std::span<const std::uint8_t> image, std::size_t chunkOffset,
                        std::size_t capacity, SmfReadState& state) {
    SmfTrack read;
    read.capacity = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    read.maxEvents = read.capacity / 3;
    // Without a log the findings go nowhere.
    ReadLog dropped;
    if (!state.log) state.log = &dropped;
    const std::size_t imageLength = image.size();
    if (!image.data() || chunkOffset > imageLength || imageLength - chunkOffset < kHeaderSize ||
        !IsChunkId(image.data() + chunkOffset)) {
        LogRead(state, kTrackReadErrorWords, mdtk::kNotMidiFile, chunkOffset);
    } else {
        const std::uint8_t* chunk = image.data() + chunkOffset;
        std::uint64_t size = kHeaderSize + static_cast<std::uint64_t>(ReadBigEndian32(chunk + 4));
        // Read as players read it, a chunk whose length runs past the image
        // holds the bytes up to the image's end.
        if (size > imageLength - chunkOffset) {
            LogRead(state, kSmfReaderWords, smfr::kChunkPastEnd, chunkOffset + 4);
            state.damaged = true;
            size = imageLength - chunkOffset;
        }
        if (size <= static_cast<std::uint64_t>(read.capacity))
            read.chunk = AllocCopy(chunk, static_cast<std::size_t>(size));
        if (!read.chunk) {
            LogRead(state, kTrackReadErrorWords, mdtk::kLargeData, chunkOffset);
        } else {
            read.length = static_cast<int>(size);
            ParseChunk(read, state);
        }
    }
    if (state.log == &dropped) state.log = nullptr;
    return read;
}

MidiTrackData::MidiTrackData(SmfTrack&& read) : MidiTrackData(read.noteMode, read.capacity) {
    if (read.chunk) HoldBlock(std::move(read.chunk), read.length);
    // The array is taken over as it is: it was grown as this track grows
    // its own, within the same capacity.
    events_.reset(read.events.release());
    eventCount_ = std::exchange(read.count, 0);
    slots_ = std::exchange(read.slots, 0);
}

int MidiTrackData::MakeTimeSignatureCode(int numerator, int power) {
    return numerator * 256 + (power >= 0 && power < 16 ? 1 << power : 0);
}

int MidiTrackData::EncodedSize(const MidiEvent& event) {
    return Encode(event, nullptr);
}

int MidiTrackData::WriteDeltaTime(const MidiEvent& event, std::uint8_t* buffer) {
    return WriteVarLen(static_cast<std::uint32_t>(std::max(event.delta, 0)), buffer);
}

int MidiTrackData::EncodeEvent(MidiEvent* event, std::uint8_t* buffer) {
    if (!event) {
        ShowError(mdtk::kInternal);
        return 0;
    }
    if (event->IsChannelMessage() && (event->channel < 0 || event->channel > 15)) {
        ShowError(mdtk::kWrongChannel);
        return 0;
    }
    if ((event->kind == event_kind::kNoteOn || event->kind == event_kind::kNoteOff) &&
        (event->note < 0 || event->note > 127)) {
        event->note = 0;
    }
    int n = Encode(*event, buffer);
    if (n == 0) {
        ShowError(mdtk::kUndefinedEvent);
        return 0;
    }
    return n;
}

int MidiTrackData::WriteTrackChunk(const char* id) {
    const MidiEvent* last = LastEvent();
    if (noteMode_ != note_mode::kNoteOnOff || !id || std::strlen(id) != 4 ||
        capacity_ < kHeaderSize) {
        ShowError(mdtk::kInternal);
        return -1;
    }
    if (!last || !last->IsEndOfTrack()) {
        MidiF0Data::ShowError(m0dt::kEndOfTrack);
        return -1;
    }
    // The block grows with the chunk, up to the capacity, where writing
    // stops; it starts at a usual size for the track.
    const long long usual = kHeaderSize + 4LL * eventCount_ + 64;
    if (!EnsureBlock(static_cast<int>(std::min<long long>(usual, capacity_)))) {
        ShowError(mdtk::kCannotAdd);
        return -1;
    }
    std::uint8_t* block = Data();
    const auto capacity = static_cast<std::size_t>(capacity_);
    std::size_t position = kHeaderSize;
    long long carried = 0;  // deltas of events that are not written
    int whole = 1;
    for (int i = 0; i < eventCount_; ++i) {
        MidiEvent* e = events_[i];
        const long long delta = std::max(e->delta, 0) + carried;
        const int size = Encode(*e, nullptr);
        if (size == 0) {
            EncodeEvent(e, nullptr);  // reports why the event is not written
            carried = delta;
            continue;
        }
        if (delta > static_cast<long long>(kMaxVarLen)) {
            // No file can hold this delta: the track is not written.
            ShowError(mdtk::kInvalidMusic);
            length_ = 0;
            return -1;
        }
        std::uint8_t deltaBytes[4];
        const int used = WriteVarLen(static_cast<std::uint32_t>(delta), deltaBytes);
        const std::size_t end = position + static_cast<std::size_t>(used + size);
        if (end > block_.capacity()) {
            const std::size_t grown = std::min(capacity, std::max(end, 2 * block_.capacity()));
            if (end > capacity || !EnsureBlock(static_cast<int>(grown))) {
                ShowError(mdtk::kCannotAdd);
                whole = 0;
                break;
            }
            block = Data();
        }
        std::memcpy(block + position, deltaBytes, static_cast<std::size_t>(used));
        position += static_cast<std::size_t>(used);
        position += static_cast<std::size_t>(EncodeEvent(e, block + position));
        carried = 0;
    }
    std::memcpy(block, id, 4);
    WriteBigEndian32(block + 4, static_cast<std::uint32_t>(position - kHeaderSize));
    length_ = static_cast<int>(position);
    noteMode_ = note_mode::kImage;
    return whole;
}
