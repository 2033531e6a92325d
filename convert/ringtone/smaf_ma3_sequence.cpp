// Flavour A of the SMAF sequence data: MIDI-like status bytes on sixteen
// channels, the transfer-rate check and the thinning.
#include <algorithm>

#include "convert/ringtone/smaf_chunk.h"
#include "convert/ringtone/smaf_sequence.h"
#include "core/byte_cursor.h"

namespace {

constexpr int kChannels = 16;
// The writer and the reader both start every channel's running velocity at 64. A first note of
// velocity 64 is therefore written in the short 0x8n form.
constexpr int kStartVelocity = 64;
// One pass is accepted when its average is at most 500 bytes per window and its peak at most 630.
// A peak above 1000 is reported by the last fallback, which applies only when thinning told
// nothing.
constexpr int kAverageLimit = 500;
constexpr int kPeakLimit = 1000;
constexpr int kPeakGoal = 630;
// Thinning tightens the per-instant note limit from 10 down to 4, one step per rejected pass.
constexpr int kFirstNoteLimit = 10;
constexpr int kLastNoteLimit = 4;
// PrepareSmafEventsA puts this message first in every written sequence.
constexpr std::uint8_t kModuleExclusive[9] = {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x7F, 0xF7};

int ClampDelta(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

void Push(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b & 0xFF));
}

bool IsControl(const SmafEvent& e, int subtype) {
    return e.kind == mobile_kind::kControl && e.subtype == subtype;
}

// F0, a length and that many bytes ending in F7.
bool IsWholeExclusive(const std::vector<std::uint8_t>& d) {
    // The length byte counts every byte after itself, the closing F7 included. For example, F0 03
    // xx xx F7 has size 5 and d[1] = 3.
    return d.size() >= 3 && d[0] == 0xF0 && d[1] == d.size() - 2 && d.back() == 0xF7;
}

bool EncodeControlA(const SmafEvent& e, std::vector<std::uint8_t>& out) {
    // Only the low four bits of the channel are kept. A channel-less event is refused only for
    // modulation.
    const int c = e.channel & 0x0F;
    const int v = e.value & 0x7F;
    switch (e.subtype) {
        case mobile_code::kProgram:
            // A program change on channel 9 is still written; the finding is only shown.
            if (c == 9) ShowSmafChunkError(smcd::kProgramChange);
            Push(out, {0xC0 + c, v});
            return true;
        case mobile_code::kVolume: Push(out, {0xB0 + c, 0x07, v}); return true;
        case mobile_code::kPan: Push(out, {0xB0 + c, 0x0A, v}); return true;
        case mobile_code::kModulation:
            if (e.channel == kNoChannel) {
                ShowSmafChunkError(0);
                return false;
            }
            Push(out, {0xB0 + c, 0x01, v});
            return true;
        case smaf_code::kExpression: Push(out, {0xB0 + c, 0x0B, v}); return true;
        // The pitch bend's low seven bits come from the note field and the high seven from the
        // value, which is the same split the reader uses.
        case mobile_code::kPitchBend: Push(out, {0xE0 + c, e.note & 0x7F, v}); return true;
        case mobile_code::kBendRange:
        case mobile_code::kLoop:
        case mobile_code::kMasterVolume:
        // These give no bytes here, and EncodeSmafSequenceA writes an empty FF 00 event in their
        // place. The end event added by PrepareSmafEventsA becomes such an empty event, and the
        // sequence's real end is appended by the encoder.
        case smaf_code::kEnd: return false;
        case smaf_code::kExclusive:
            if (!IsWholeExclusive(e.data)) {
                ShowSmafChunkError(smcd::kSystemEvent);
                return false;
            }
            out.insert(out.end(), e.data.begin(), e.data.end());
            return true;
        default: ShowSmafChunkError(smcd::kSystemEvent); return false;
    }
}

// The event's bytes; false when an empty event stands in its place.
bool EncodeEventA(const SmafEvent& e, std::array<int, kChannels>& velocity, std::vector<std::uint8_t>& out) {
    if (e.kind == mobile_kind::kCleared) return false;
    if (e.kind == mobile_kind::kControl) return EncodeControlA(e, out);
    if (e.kind != mobile_kind::kNote) {
        ShowSmafChunkError(smcd::kSystemEvent);
        return false;
    }
    const int c = e.channel & 0x0F;
    const int v = e.velocity & 0x7F;
    int& last = velocity[static_cast<std::size_t>(c)];
    // Running velocity per channel: a note with the same velocity as the last on its channel takes
    // two bytes, 0x8n and the note. For example, velocities 64, 64, 80 on channel 0 give 80 nn, 80
    // nn, 90 nn 50.
    if (v == last) {
        Push(out, {0x80 + c, e.note & 0x7F});
    } else {
        Push(out, {0x90 + c, e.note & 0x7F, v});
        last = v;
    }
    // A gate of zero or less is written as 1, and longer gates are capped at the flavour's maximum
    // duration.
    AppendSmafDurationA(out, std::clamp(e.gate, 1, kSmafMaxDurationA));
    return true;
}

}  // namespace

// Code 3 gives a 200-unit rate window and code 2 a 250-unit window. Any other code is reported and
// measured with 200.
int SmafRateWindow(int timeBase) {
    if (timeBase == 3) return 200;
    if (timeBase == 2) return 250;
    ShowSmafChunkError(smcd::kTimeBase);
    return 200;
}

// Notes on these channels are never dropped by ThinSmafEvents.
bool IsSparedChannel(int channel) {
    return channel == 1 || channel == 3 || channel == 9 || channel == 14 || channel == 15;
}

// The events must be sorted by time. Every end marker is replaced by one SMAF end at the latest
// marker's time, placed after all events of that time by upper_bound.
void PrepareSmafEventsA(std::vector<SmafEvent>& events) {
    long long end = -1;
    for (const SmafEvent& e : events)
        if (IsControl(e, mobile_code::kEndOfTrack) || IsControl(e, smaf_code::kEnd)) end = std::max(end, e.time);
    std::erase_if(events, [](const SmafEvent& e) {
        return IsControl(e, mobile_code::kEndOfTrack) || IsControl(e, smaf_code::kEnd);
    });
    for (SmafEvent& e : events)
        if (IsControl(e, mobile_code::kExpression)) e.subtype = smaf_code::kExpression;
    if (end >= 0) {
        SmafEvent last;
        last.time = end;
        last.subtype = smaf_code::kEnd;
        auto at = std::upper_bound(events.begin(), events.end(), end,
                                   [](long long t, const SmafEvent& e) { return t < e.time; });
        events.insert(at, std::move(last));
    }
    SmafEvent module;
    module.subtype = smaf_code::kExclusive;
    module.data.assign(std::begin(kModuleExclusive), std::end(kModuleExclusive));
    events.insert(events.begin(), std::move(module));
}

SmafSequenceBytes EncodeSmafSequenceA(const std::vector<SmafEvent>& events, int window, SmafRates* rates) {
    SmafSequenceBytes result;
    std::vector<std::uint8_t>& out = result.bytes;
    std::array<int, kChannels> velocity;
    velocity.fill(kStartVelocity);
    bool started = false;
    long long previous = 0;
    long long windowUnits = 0;
    long long windowBytes = 0;
    long long peak = 0;
    for (const SmafEvent& e : events) {
        const std::size_t before = out.size();
        // An event earlier than the one before it gets duration 0, and previous never moves back.
        long long duration = std::max<long long>(e.time - previous, 0);
        previous = std::max(previous, e.time);
        windowUnits += duration;
        // Durations add up to a window. When a window is reached, the bytes counted so far are
        // that window's load, and this event's bytes start the next one.
        if (windowUnits >= window) {
            peak = std::max(peak, windowBytes);
            windowBytes = 0;
            windowUnits = 0;
        }
        // Gaps longer than one duration can hold are bridged by empty FF 00 events. For example, a
        // gap of 2 × max + 5 gives two fillers, then duration 5 before the event.
        while (duration > kSmafMaxDurationA) {
            AppendSmafDurationA(out, kSmafMaxDurationA);
            Push(out, {0xFF, 0x00});
            duration -= kSmafMaxDurationA;
        }
        // Start points at the first note's own duration bytes, after any fillers.
        if (!started && e.kind == mobile_kind::kNote) {
            result.start = static_cast<std::uint32_t>(out.size());
            started = true;
        }
        AppendSmafDurationA(out, static_cast<int>(duration));
        const std::size_t body = out.size();
        // A refused event is rolled back to just after its duration and replaced by FF 00, so its
        // time still passes.
        if (!EncodeEventA(e, velocity, out)) {
            out.resize(body);
            Push(out, {0xFF, 0x00});
        }
        windowBytes += static_cast<long long>(out.size() - before);
    }
    Push(out, {0x00, 0xFF, 0x00});
    // Stop falls after a trailing zero-duration empty event and before the closing 00 FF 2F 00.
    result.stop = static_cast<std::uint32_t>(out.size());
    Push(out, {0x00, 0xFF, 0x2F, 0x00});
    if (rates) {
        rates->peak = std::max(peak, windowBytes);
        // The average is the total bytes over the number of whole windows in the sequence's
        // length, or the total itself when it spans less than one window. For example, length 1000
        // with window 200 gives 5 windows, so 1500 bytes average 300.
        const long long windows = previous / window;
        const auto total = static_cast<long long>(out.size());
        rates->average = windows == 0 ? total : total / windows;
    }
    return result;
}

void ThinSmafEvents(std::vector<SmafEvent>& events, int limit) {
    std::size_t begin = 0;
    while (begin < events.size()) {
        std::size_t end = begin + 1;
        while (end < events.size() && events[end].time == events[begin].time)
            ++end;
        int notes = 0;
        for (std::size_t i = begin; i < end; ++i)
            notes += events[i].kind == mobile_kind::kNote;
        // One more note than the excess is dropped, taken from the front of the instant and
        // skipping spared channels. For example, 12 notes at limit 10 lose 3, leaving 9. Too many
        // spared notes leave fewer dropped.
        int drop = notes > limit ? notes - limit + 1 : 0;
        for (std::size_t i = begin; i < end && drop > 0; ++i) {
            SmafEvent& e = events[i];
            if (e.kind != mobile_kind::kNote || IsSparedChannel(e.channel)) continue;
            e.kind = -1;
            --drop;
        }
        begin = end;
    }
    // Times are absolute: a dropped note's time passes on by itself.
    std::erase_if(events, [](const SmafEvent& e) { return e.kind == -1; });
}

SmafSequenceBytes WriteSmafSequenceA(std::vector<SmafEvent> events, int timeBase) {
    const int window = SmafRateWindow(timeBase);
    SmafRates rates;
    // The thinning's box says the rate is too high: a rate thinning leaves
    // too high is not told again in other words.
    bool told = false;
    // There are at most seven thinned passes, limits 10 to 4, and the first pass within both
    // limits is returned as it stands.
    for (int limit = kFirstNoteLimit; limit >= kLastNoteLimit; --limit) {
        SmafSequenceBytes pass = EncodeSmafSequenceA(events, window, &rates);
        // told records whether any score-track box was actually shown, so the fallback below does
        // not repeat the message.
        if (rates.average > kAverageLimit) told = ShowSmafScoreTrackError(smcd::kAverageRate) || told;
        if (rates.peak > kPeakLimit || rates.peak > kPeakGoal)
            told = ShowSmafScoreTrackError(smcd::kPeakRate) || told;
        if (rates.peak <= kPeakGoal && rates.average <= kAverageLimit) return pass;
        ThinSmafEvents(events, limit);
    }
    // After the tightest thinning the events are encoded once more. When nothing was told, only an
    // average above 500 or a peak above 1000 is reported now.
    SmafSequenceBytes last = EncodeSmafSequenceA(events, window, &rates);
    if (told) return last;
    if (rates.average > kAverageLimit) ShowSmafChunkError(smcd::kAverageRate);
    if (rates.peak > kPeakLimit) ShowSmafChunkError(smcd::kPeakRate);
    return last;
}

// ---- Reading ----

namespace {

// A byte below 0x80 is the whole duration. Otherwise the first byte's low six bits times 128 plus
// the second byte give it: 0x81 0x05 gives 133.
std::optional<int> ReadDurationA(ByteCursor& in) {
    auto first = in.ReadByte();
    if (!first) return std::nullopt;
    if (*first < 0x80) return *first;
    auto second = in.ReadByte();
    if (!second) return std::nullopt;
    return (*first % 64) * 128 + *second;
}

// The model subtype of a controller; 0 for those read as empty events, -1
// for those that are wrong.
int ControllerSubtype(int controller) {
    // ControllerSubtype returns a model subtype, 0 for controllers read quietly as empty events,
    // and -1 for unknown ones.
    switch (controller) {
        case 0: return smaf_code::kBank;
        case 1: return smaf_code::kModulationWheel;
        case 7: return mobile_code::kVolume;
        case 10: return mobile_code::kPan;
        case 11: return mobile_code::kExpression;
        case 15: return mobile_code::kBendRange;
        case 32: return mobile_code::kBankLow;
        case 64: return mobile_code::kSustain;
        case 71: return mobile_code::kFormat59;
        case 74: return mobile_code::kFormat60;
        // Registered-parameter selects (101, 100) and their data entry (6,
        // 38) hold nothing the model keeps: read as empty events, quietly.
        case 6: case 38: case 100: case 101: return 0;
        default:
            // So are the channel-mode messages (120 to 127: sounds and
            // notes off, reset, local control, omni and poly modes).
            return controller >= 120 && controller <= 127 ? 0 : -1;
    }
}

class StreamReaderA {
public:
    StreamReaderA(std::span<const std::uint8_t> bytes, int capacity, ReadLog& log)
        : in_(bytes), log_(log), track_(std::make_unique<MobileTrackData>(capacity)) {
        velocity_.fill(kStartVelocity);
    }

    std::unique_ptr<MobileTrackData> Run() {
        // Every turn takes at least one byte.
        while (!in_.AtEnd()) {
            auto duration = ReadDurationA(in_);
            auto status = in_.ReadByte();
            if (!duration || !status) break;
            // Durations add up until the next event is added, which takes them as its delta.
            pending_ += *duration;
            if (!ReadEvent(*status)) break;
        }
        return std::move(track_);
    }

private:
    MidiEvent& Add(int kind, int channel, int subtype, int value) {
        // The delta is clamped into the int range.
        auto e = std::make_unique<MidiEvent>(ClampDelta(pending_));
        pending_ = 0;
        e->kind = kind;
        e->channel = channel;
        e->subtype = subtype;
        e->value = value;
        MidiEvent& ref = *e;
        track_->Append(std::move(e));
        return ref;
    }
    // A finding at the read position.
    void Log(std::uint32_t code) { log_.Add(kSmafChunkFindings, code, in_.Offset()); }
    bool Wrong() {
        Log(smcd::kPitchBend);
        return false;
    }

    bool ReadNote(int c, bool withVelocity) {
        auto note = in_.ReadByte();
        // The short 0x8n form reuses the channel's last velocity.
        auto velocity = withVelocity ? in_.ReadByte() : std::optional<std::uint8_t>(velocity_[c]);
        if (!note || !velocity) return Wrong();
        std::uint32_t gate = 0;
        if (!in_.ReadVarLen(gate)) return Wrong();
        velocity_[c] = *velocity & 0x7F;
        MidiEvent& e = Add(mobile_kind::kNote, static_cast<int>(c), 0, 0);
        e.note = *note & 0x7F;
        e.velocity = velocity_[c];
        e.length = static_cast<int>(gate);
        return true;
    }

    bool ReadEvent(int status) {
        const auto c = static_cast<std::size_t>(status & 0x0F);
        const int channel = static_cast<int>(c);
        switch (status & 0xF0) {
            case 0x90: return ReadNote(c, true);
            case 0x80: return ReadNote(c, false);
            case 0xB0: {
                auto controller = in_.ReadByte();
                auto value = in_.ReadByte();
                if (!controller || !value) return Wrong();
                const int subtype = ControllerSubtype(*controller);
                if (subtype < 0) Log(smcd::kControlChange);
                // Unknown controllers are logged, and like the quiet ones they become empty
                // events, so their durations still pass into the next delta.
                if (subtype <= 0) {
                    Add(mobile_kind::kCleared, kNoChannel, 0, 0);
                } else {
                    Add(mobile_kind::kControl, channel, subtype, *value & 0x7F);
                }
                return true;
            }
            case 0xC0: {
                auto program = in_.ReadByte();
                if (!program) return Wrong();
                Add(mobile_kind::kControl, channel, mobile_code::kProgram, *program & 0x7F);
                return true;
            }
            case 0xE0: {
                auto low = in_.ReadByte();
                auto high = in_.ReadByte();
                if (!low || !high) return Wrong();
                Add(mobile_kind::kControl, channel, mobile_code::kPitchBend, *high & 0x7F).note = *low & 0x7F;
                return true;
            }
            default: break;
        }
        if (status == 0xF0) return ReadExclusive();
        if (status != 0xFF) return Wrong();
        auto kind = in_.ReadByte();
        // FF 00 is an empty event.
        if (kind && *kind == 0x00) {
            Add(mobile_kind::kCleared, kNoChannel, 0, 0);
            return true;
        }
        // FF 2F 00 ends the sequence. It is added as the end control and stops reading, so any
        // bytes after it are ignored.
        if (kind && *kind == 0x2F && in_.Peek() == std::optional<std::uint8_t>(0x00)) {
            in_.Skip(1);
            Add(mobile_kind::kControl, kNoChannel, smaf_code::kEnd, 0);
            return false;
        }
        return Wrong();
    }

    bool ReadExclusive() {
        auto length = in_.ReadByte();
        auto body = length ? in_.Take(*length) : std::span<const std::uint8_t>();
        if (!length || body.size() != *length || body.empty() || body.back() != 0xF7) return Wrong();
        // The message is rebuilt with F0 and its length, so a later write passes IsWholeExclusive
        // and copies it as it stands.
        std::vector<std::uint8_t> message = {0xF0, *length};
        message.insert(message.end(), body.begin(), body.end());
        Add(mobile_kind::kControl, kNoChannel, smaf_code::kExclusive, 0)
            .SetData(message.data(), static_cast<int>(message.size()));
        return true;
    }

    ByteCursor in_;
    ReadLog& log_;
    std::unique_ptr<MobileTrackData> track_;
    std::array<int, kChannels> velocity_{};
    long long pending_ = 0;
};

}  // namespace

std::unique_ptr<MobileTrackData> DecodeSmafSequenceA(std::span<const std::uint8_t> bytes, int capacity,
                                                     ReadLog& log) {
    return StreamReaderA(bytes, capacity, log).Run();
}
