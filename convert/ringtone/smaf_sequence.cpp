/*
 * Converts a mobile track into the flavour-B SMAF sequence byte stream and back, and reports the
 * errors met on the way. For writing, SmafTempoMap collects tempos for a SmafClock, ToSmafEvents
 * turns track events into SmafEvents timed in 5 ms units, and EncodeSmafSequenceB runs the passes
 * of PrepareSmafEventsB before writing each event after its duration and marking start and stop
 * byte offsets. For reading, StreamReaderB turns each duration and event back into track events,
 * logs findings at their offset, and applies octave shifts to notes once the whole stream is read.
 * SmafSoundsAreTheHandsets looks across tracks for handset-sound messages without notes.
 */
#include <algorithm>

#include "convert/ringtone/smaf_chunk.h"
#include "convert/ringtone/smaf_sequence.h"
#include "core/byte_cursor.h"
#include "core/reporters.h"

namespace {

// Message text for each sequence error code; kMusicalData and kMusicalData2 are separate codes
// that show the same text.
const CodeText kSequenceTable[] = {
    {ssqd::kExclusive, "Invalid System Exclusive!"},
    {ssqd::kUndefinedEvent, "Undefined event in SMAF!"},
    {ssqd::kDataSize, "Data size error!"},
    {ssqd::kShift, "Shift error!"},
    {ssqd::kDrum, "Drum error!"},
    {ssqd::kTrackEnd, "Track end error!"},
    {ssqd::kCommand, "Command Error!"},
    {ssqd::kNote, "Note error!"},
    {ssqd::kOctave, "Octave Error!"},
    {ssqd::kMusicalData, "Musical data error!"},
    {ssqd::kMusicalData2, "Musical data error!"},
    {ssqd::kChannelType, "Channel type error!"},
    {ssqd::kDeviceSound,
     "The sounds of the SMAF file are the handset's own and are not carried into the MIDI file."},
};
// The reporter pairs the "SSQD" class tag with the table above and a general message for this
// chunk.
constexpr ClassReporter kSequenceReporter("SSQD", kSequenceTable,
                                          "Error occured in SmafSequenceDataChunk!");

// Microseconds per beat in force before the first tempo event; TempoAt and Units both start from
// it.
constexpr int kSlowestBeat = 1000000;  // 60 per minute until the first tempo
constexpr int kFastestTempo = 1000;    // below this the beat divisor would be 0
constexpr int kSlowestTempo = 100000000;
// One unit is 5000 microseconds, so Units and GateUnits divide by division times this to get 5 ms
// steps.
constexpr long long kUnitMicros = 5000;
// Upper bound Units puts on a tick before summing its segments.
constexpr long long kLongestTick = 1LL << 40;
// The note byte's octave and tone count up from this pitch, so written pitches run from 37 up to
// 36 + kOctaveSpan = 84.
constexpr int kLowNote = 36;
constexpr int kOctaveSpan = 48;
constexpr int kDefaultDrumProgram = 35;
// Flavour-B notes carry no velocity, so every note read back gets this one.
constexpr int kReadVelocity = 100;
// Kind of an event a pass takes out (an empty event stays: it is written).
constexpr int kDropped = -1;
// Head of the bend and bend-switch exclusive messages after the FF lead byte; reading compares its
// last three bytes with the start of a message body.
constexpr std::uint8_t kBendHead[5] = {0xF0, 0x06, 0x43, 0x03, 0x90};

// Keeps microseconds per beat inside 1000..100000000.
constexpr int ClampTempo(int us) {
    return std::clamp(us, kFastestTempo, kSlowestTempo);
}

// Negative deltas become 0 and deltas above the int range become its maximum.
int ClampDelta(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

// The shift s that brings a note into the written range 37..84, from the
// running shift.
constexpr int ShiftFor(int note, int running) {
    // k is the note's place above 36 after the running shift. Worked values: note 90 with running
    // 0 gives k 54, too high, and the note itself is above 84, so the shift is -((90-85)/12+1) =
    // -1 and the note becomes 78; note 30 gives (36-30)/12+1 = 1 and becomes 42; note 0 gives 4
    // and note 127 gives -4, so results stay within -4..4, which SmafShiftCode accepts.
    const int k = note + 12 * running - kLowNote;
    if (k >= 1 && k <= kOctaveSpan) return running;
    // A note already inside 37..84 on its own needs no shift, so the running shift resets to 0
    // rather than carrying over.
    if (k > kOctaveSpan) return note - kLowNote > kOctaveSpan ? -((note - 85) / 12 + 1) : 0;
    return note < 37 ? (kLowNote - note) / 12 + 1 : 0;
}

// Octave and tone of a pitch; false (after its box) for a pitch below 36.
bool OctaveTone(int pitch, int* octave, int* tone) {
    // Tone runs 1..12, not 0..11: pitch 48 gives k 12, octave 1 tone 0, which becomes octave 0
    // tone 12; pitch 37 is octave 0 tone 1 and pitch 84 octave 3 tone 12.
    const int k = pitch - kLowNote;
    if (k < 0) {
        ShowSmafSequenceError(ssqd::kNote);
        return false;
    }
    *octave = k / 12;
    *tone = k % 12;
    if (*tone == 0) {
        *tone = 12;
        --*octave;
    }
    // An octave outside 0..3 is reported and written as octave 0, so the note still produces a
    // byte.
    if (*octave > 3 || *octave < 0) {
        ShowSmafSequenceError(ssqd::kOctave);
        *octave = 0;
    }
    return true;
}

// Wraps the array so MakeDrumTable can build and return it at compile time.
struct DrumTable {
    SmafDrumEntry entries[128];
};

// For each program p, ShiftFor(p, 0) picks the octave shift and the shifted pitch becomes a note
// byte. Trace for the default program 35: shift 1, shifted pitch 47, k 11, octave 0 tone 11, note
// byte 0x0B, code 0x81; reading decodes 0x0B to 47 and the shift code to -1, giving 35 again.
constexpr DrumTable MakeDrumTable() {
    DrumTable t{};
    for (int p = 0; p < 128; ++p) {
        const int s = ShiftFor(p, 0);
        const int k = p + 12 * s - kLowNote;
        int octave = k / 12;
        int tone = k % 12;
        if (tone == 0) {
            tone = 12;
            --octave;
        }
        // The code holds -s, the shift a reader must add back, in the form SmafShiftCode gives:
        // 0..4 as is, negatives as 0x81..0x84.
        const int code = -s >= 0 ? -s : 0x80 + s;
        // Octave in the high nibble and tone 1..12 in the low one; the channel bits are added at
        // write time.
        t.entries[p] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(octave * 16 + tone)};
    }
    return t;
}
// Every drum program's note reads back as itself: shift 0 where the note
// byte holds it, an octave shift below 37 and above 84.
constexpr DrumTable kDrumTable = MakeDrumTable();

// Builds the bare events the passes insert (octave shifts and bend switches) at a given time and
// channel.
SmafEvent ControlAt(long long time, int channel, int subtype, int value) {
    SmafEvent e;
    e.time = time;
    e.channel = channel;
    e.subtype = subtype;
    e.value = value;
    return e;
}

bool IsNote(const SmafEvent& e) {
    return e.kind == mobile_kind::kNote;
}
bool IsControl(const SmafEvent& e, int subtype) {
    return e.kind == mobile_kind::kControl && e.subtype == subtype;
}

}  // namespace

// Single route from the passes and encoders to the sequence reporter; the reader logs to a ReadLog
// instead.
void ShowSmafSequenceError(std::uint32_t code) {
    kSequenceReporter.Show(code);
}

// Words of the same reporter that StreamReaderB hands to ReadLog with each finding and its offset.
const ReporterWords kSmafSequenceFindings = ClassReporterWords<kSequenceReporter>();

// ---- Time ----

SmafClock::SmafClock(std::vector<std::pair<long long, int>> tempos, int division)
    : tempos_(std::move(tempos)), division_(std::max(division, 1)) {
    // A stable sort keeps tempos on the same tick in their given order, so TempoAt and Units end
    // on the last one listed; the constructor also raises the division to at least 1, so the unit
    // divisions never divide by zero.
    std::stable_sort(tempos_.begin(), tempos_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Takes the last tempo at or before the tick, or the slow default before the first one, and clamps
// it.
int SmafClock::TempoAt(long long tick) const {
    int us = kSlowestBeat;
    for (const auto& [at, value] : tempos_) {
        if (at > tick) break;
        us = value;
    }
    return ClampTempo(us);
}

// Sums ticks times microseconds per beat over each tempo segment, then divides once by division
// times 5000. Example: division 480, tempo 500000 from tick 0, tick 480: micros = 480 * 500000 =
// 240000000, divided by 2400000 gives 100 units, i.e. 500 ms.
long long SmafClock::Units(long long tick) const {
    tick = std::clamp<long long>(tick, 0, kLongestTick);
    // Exact microseconds times the division, summed segment by segment.
    long long micros = 0;
    long long from = 0;
    int us = kSlowestBeat;
    for (const auto& [at, value] : tempos_) {
        // A tempo at or after the tick starts a segment of zero length, so the loop can stop
        // there.
        if (at >= tick) break;
        // Tempos are sorted, so this only lifts a tempo placed before the current start up to it.
        const long long to = std::max(at, from);
        micros += (to - from) * us;
        from = to;
        us = ClampTempo(value);
    }
    micros += (tick - from) * us;
    // Integer division truncates, so an event lands on the unit at or before its exact time.
    return micros / (division_ * kUnitMicros);
}

// Converts a gate in ticks at the note's starting tempo and carries the remainder into the next
// note, so rounding does not pile up over a track. Example: division 480, tempo 500000, gate 100:
// num 50000000, den 2400000, 20 units with carry 2000000; the next equal gate gives 52000000, 21
// units, carry 1600000. The result is at least 1.
int SmafClock::GateUnits(long long tick, int gate, long long& carry) const {
    const long long den = division_ * kUnitMicros;
    const long long num = static_cast<long long>(std::max(gate, 0)) * TempoAt(tick) + carry;
    carry = num % den;
    return static_cast<int>(std::clamp<long long>(num / den, 1, 0x7FFFFFFF));
}

// Absolute tick and value of each tempo event, in the form SmafClock takes; negative deltas count
// as 0.
std::vector<std::pair<long long, int>> SmafTempoMap(const MobileTrackData& track) {
    std::vector<std::pair<long long, int>> out;
    long long t = 0;
    for (int i = 0; i < track.Count(); ++i) {
        const MidiEvent& e = *track.Event(i);
        t += std::max(e.delta, 0);
        if (e.kind == mobile_kind::kControl && e.subtype == mobile_code::kTempo) out.emplace_back(t, e.value);
    }
    return out;
}

// One carry is shared by every note in the track, whatever its channel, so the gate rounding
// depends on note order.
std::vector<SmafEvent> ToSmafEvents(const MobileTrackData& track, const SmafClock& clock) {
    std::vector<SmafEvent> out;
    out.reserve(static_cast<std::size_t>(std::max(track.Count(), 0)));
    long long tick = 0;
    long long gateCarry = 0;
    for (int i = 0; i < track.Count(); ++i) {
        const MidiEvent& e = *track.Event(i);
        tick += std::max(e.delta, 0);
        // The tempo's delta is already in tick, so the following event's time keeps it even though
        // the tempo itself is dropped.
        if (e.kind == mobile_kind::kControl && e.subtype == mobile_code::kTempo) continue;
        SmafEvent s;
        s.time = clock.Units(tick);
        s.kind = e.kind;
        s.channel = e.channel;
        s.subtype = e.subtype;
        s.value = e.value;
        s.note = e.note;
        s.velocity = e.velocity;
        if (e.kind == mobile_kind::kNote) s.gate = clock.GateUnits(tick, e.length, gateCarry);
        if (e.DataLength() > 0) s.data.assign(e.GetData(), e.GetData() + e.DataLength());
        out.push_back(std::move(s));
    }
    return out;
}

// Below 128 one byte; otherwise the first byte counts whole 128s above 128 with bit 7 set and the
// second holds the remainder. Example: 300 gives 0x81 (172/128 = 1) and 0x2C (300 % 128 = 44);
// ReadDurationB gives 1*128 + 44 + 128 = 300.
void AppendSmafDurationB(std::vector<std::uint8_t>& out, int value) {
    value = std::clamp(value, 0, kSmafMaxDurationB);
    if (value < 128) {
        out.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    out.push_back(static_cast<std::uint8_t>((value - 128) / 128 + 0x80));
    out.push_back(static_cast<std::uint8_t>(value % 128));
}

// Same shape as flavour B but without the 128 offset in the first byte: 300 gives 0x82 and 0x2C.
void AppendSmafDurationA(std::vector<std::uint8_t>& out, int value) {
    value = std::clamp(value, 0, kSmafMaxDurationA);
    if (value < 128) {
        out.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    out.push_back(static_cast<std::uint8_t>(value / 128 + 0x80));
    out.push_back(static_cast<std::uint8_t>(value % 128));
}

// ---- Flavour B: the passes ----

SmafDrumEntry SmafDrumTableEntry(int program) {
    // Programs outside 0..127 use the nearest end of the table.
    return kDrumTable.entries[std::clamp(program, 0, 127)];
}

int SmafNoteBytePitch(int noteByte) {
    // Low nibble is the tone and bits 4-5 the octave; the channel bits are dropped by % 4.
    // Example: 0x5C (channel 1, octave 1, tone 12) gives 12 + 12 + 36 = 60.
    return (noteByte % 16) + ((noteByte / 16) % 4) * 12 + kLowNote;
}

int SmafShiftCode(int shift) {
    // Non-negative shifts are written as is and negative ones as 0x80 minus the shift, so -1 is
    // 0x81 and -4 is 0x84; anything else returns -1 for the caller to report.
    if (shift >= 0 && shift <= 4) return shift;
    if (shift >= -4 && shift <= -1) return 0x80 - shift;
    return -1;
}

// Inverse of SmafShiftCode; any other code sets ok to false and reads as 0.
int SmafShiftValue(int code, bool* ok) {
    *ok = true;
    if (code >= 0 && code <= 4) return code;
    if (code >= 0x81 && code <= 0x84) return 0x80 - code;
    *ok = false;
    return 0;
}

namespace {

// Octave-shift events of melodic channels folded into their notes.
void FoldShifts(std::vector<SmafEvent>& events, const std::array<bool, 4>& drum) {
    // Holds each channel's last shift value; a later note moves by 12 per step, so shift 1 then
    // note 50 gives 62. Drum channels and channels outside 0..3 keep their shift events for
    // ShiftNotes to see.
    std::array<int, 4> fold{};
    for (SmafEvent& e : events) {
        if (e.channel < 0 || e.channel >= 4 || drum[static_cast<std::size_t>(e.channel)]) continue;
        if (IsControl(e, smaf_code::kOctaveShift)) {
            fold[static_cast<std::size_t>(e.channel)] = e.value;
            // Only marked here and removed after the loop, so the loop does not walk a vector it
            // is changing.
            e.kind = kDropped;
        } else if (IsNote(e)) {
            e.note = std::clamp(e.note + 12 * fold[static_cast<std::size_t>(e.channel)], 0, 127);
        }
    }
    std::erase_if(events, [](const SmafEvent& e) { return e.kind == kDropped; });
}

// Melodic notes into the written range by a running shift per channel,
// drum notes by the drum table of their program.
void ShiftNotes(std::vector<SmafEvent>& events, const std::array<bool, 4>& drum) {
    // Only drum channels can still hold shift events after FoldShifts; such a channel's notes are
    // left as they are.
    std::array<bool, 4> drumShifted{};
    for (const SmafEvent& e : events)
        if (e.channel >= 0 && e.channel < 4 && IsControl(e, smaf_code::kOctaveShift))
            drumShifted[static_cast<std::size_t>(e.channel)] = true;
    std::array<int, 4> shift{};
    // Drum channels use program 35 until a program change on the channel.
    std::array<int, 4> program{kDefaultDrumProgram, kDefaultDrumProgram, kDefaultDrumProgram,
                               kDefaultDrumProgram};
    // -1 matches no table code, so the first drum note on a channel always gets a shift event.
    std::array<int, 4> drumCode{-1, -1, -1, -1};
    std::vector<SmafEvent> out;
    out.reserve(events.size() + 8);
    long long last = 0;
    for (SmafEvent& e : events) {
        // Latest time seen, where the closing shift resets go.
        last = std::max(last, e.time);
        const bool channel = e.channel >= 0 && e.channel < 4;
        const auto c = static_cast<std::size_t>(channel ? e.channel : 0);
        if (channel && drum[c] && IsControl(e, mobile_code::kProgram)) program[c] = e.value;
        if (!channel || !IsNote(e) || (drum[c] && drumShifted[c])) {
            out.push_back(std::move(e));
            continue;
        }
        if (drum[c]) {
            const SmafDrumEntry entry = SmafDrumTableEntry(program[c]);
            if (entry.shiftCode != drumCode[c]) {
                bool ok = false;
                out.push_back(ControlAt(e.time, e.channel, smaf_code::kOctaveShift,
                                        SmafShiftValue(entry.shiftCode, &ok)));
                drumCode[c] = entry.shiftCode;
            }
            // The note's own pitch is replaced by the pitch the table's note byte decodes to, so
            // the encoder writes that very byte: program 35 gives 47, which OctaveTone turns back
            // into 0x0B.
            e.note = SmafNoteBytePitch(entry.noteByte);
        } else {
            const int note = std::clamp(e.note, 0, 127);
            const int s = ShiftFor(note, shift[c]);
            // The event holds -s because the reader adds 12 times the value to the notes that
            // follow: note 90 is written as 78 after a shift event of 1 and reads back as 90.
            if (s != shift[c]) out.push_back(ControlAt(e.time, e.channel, smaf_code::kOctaveShift, -s));
            shift[c] = s;
            e.note = note + 12 * s;
        }
        out.push_back(std::move(e));
    }
    // Melodic channels still shifted at the end get a shift of 0 at the last event's time.
    for (std::size_t c = 0; c < 4; ++c)
        if (!drum[c] && shift[c] != 0) out.push_back(ControlAt(last, static_cast<int>(c), smaf_code::kOctaveShift, 0));
    events = std::move(out);
}

// A bend switch of 0 before every run of bends on a channel and of 1 after
// it; a note on the channel ends the run.
void AddBendSwitches(std::vector<SmafEvent>& events) {
    // First marks where switches go, then copies the events with the switches around them. Example
    // on one channel: bend, bend, note gives switch 0, bend, bend, switch 1, note; a run still
    // open at the end also gets its switch 1.
    const std::size_t n = events.size();
    std::vector<bool> before(n), after(n);
    std::array<long long, 4> lastBend{-1, -1, -1, -1};
    for (std::size_t i = 0; i < n; ++i) {
        const SmafEvent& e = events[i];
        if (e.channel < 0 || e.channel >= 4) continue;
        long long& run = lastBend[static_cast<std::size_t>(e.channel)];
        if (IsControl(e, mobile_code::kPitchBend)) {
            if (run < 0) before[i] = true;
            run = static_cast<long long>(i);
        } else if (IsNote(e) && run >= 0) {
            after[static_cast<std::size_t>(run)] = true;
            run = -1;
        }
    }
    for (long long run : lastBend)
        if (run >= 0) after[static_cast<std::size_t>(run)] = true;
    std::vector<SmafEvent> out;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        // Time and channel are read before the event is moved out.
        const long long time = events[i].time;
        const int channel = events[i].channel;
        if (before[i]) out.push_back(ControlAt(time, channel, smaf_code::kBendSwitch, 0));
        out.push_back(std::move(events[i]));
        if (after[i]) out.push_back(ControlAt(time, channel, smaf_code::kBendSwitch, 1));
    }
    events = std::move(out);
}

}  // namespace

// Order matters: FoldShifts puts real pitches back into melodic notes before ShiftNotes picks new
// shifts, and the bend switches come last so they wrap the bends in the final order.
void PrepareSmafEventsB(std::vector<SmafEvent>& events, const std::array<bool, 4>& drum) {
    FoldShifts(events, drum);
    ShiftNotes(events, drum);
    AddBendSwitches(events);
}

// ---- Flavour B: writing ----

namespace {

// Each value is cut to its low eight bits.
void Push(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
}

// An exclusive message as the flavour-B stream holds it: FF F0, a length
// and that many bytes ending in F7.
bool IsStreamExclusive(const std::vector<std::uint8_t>& d) {
    // The length byte counts the bytes after it, F7 included: FF F0 06 and six bytes make nine.
    return d.size() >= 4 && d[0] == 0xFF && d[1] == 0xF0 && d[2] == d.size() - 3 && d.back() == 0xF7;
}

// ch arrives already times 64, so the byte is channel*64 + octave*16 + tone: channel 1 pitch 60
// gives 64 + 16 + 12 = 0x5C. A pitch below 36 returns false and the caller writes an empty event;
// a gate of 0 or less is reported and written as 1.
bool EncodeNoteB(const SmafEvent& e, int ch, std::vector<std::uint8_t>& out) {
    int octave = 0;
    int tone = 0;
    if (!OctaveTone(e.note, &octave, &tone)) return false;
    int gate = e.gate;
    if (gate <= 0) {
        ShowSmafSequenceError(ssqd::kMusicalData);
        gate = 1;
    }
    out.push_back(static_cast<std::uint8_t>(ch + octave * 16 + tone));
    AppendSmafDurationB(out, std::min(gate, kSmafMaxDurationB));
    return true;
}

bool EncodeControlB(const SmafEvent& e, int c, std::vector<std::uint8_t>& out) {
    // Control events are 00, channel*64 plus a code in its low six bits, then one data byte.
    const int ch = c * 64;
    const int v = e.value;
    switch (e.subtype) {
        case mobile_code::kProgram: Push(out, {0x00, ch + 0x30, v & 0x7F}); return true;
        case mobile_code::kKind:
            if (v != kDrumKindValue) {
                ShowSmafSequenceError(ssqd::kDrum);
                return false;
            }
            // The drum kind goes in the same slot as the bank with 0x80, which the reader turns
            // back into the drum kind.
            Push(out, {0x00, ch + 0x31, 0x80});
            return true;
        case smaf_code::kBank: Push(out, {0x00, ch + 0x31, v & 0xFF}); return true;
        case smaf_code::kOctaveShift: {
            const int code = SmafShiftCode(v);
            if (code < 0) {
                ShowSmafSequenceError(ssqd::kShift);
                return false;
            }
            Push(out, {0x00, ch + 0x32, code});
            return true;
        }
        case mobile_code::kVolume: Push(out, {0x00, ch + 0x37, v & 0x7F}); return true;
        case smaf_code::kExpression: Push(out, {0x00, ch + 0x3B, v & 0x7F}); return true;
        case mobile_code::kPitchBend: {
            // Centre 64 is written as 0xB1; other values scale by 74/64 from 102: 32 gives 139,
            // which reads back as (139-102)*64/74 = 32.
            const int bend = v == 64 ? 0xB1 : std::clamp(v * 74 / 64 + 102, 0, 0xB1);
            Push(out, {0xFF, 0xF0, 0x06, 0x43, 0x03, 0x90, 0xB0 + c, bend, 0xF7});
            return true;
        }
        case smaf_code::kBendSwitch:
            Push(out, {0xFF, 0xF0, 0x06, 0x43, 0x03, 0x90, 0xC0 + c, v == 0 ? 0x31 : 0x11, 0xF7});
            return true;
        // Loop, end and exclusive events are written only when their data already is a whole FF F0
        // message; a loop without one returns false with no report.
        case mobile_code::kLoop:
        case smaf_code::kEnd:
        case smaf_code::kExclusive:
            if (IsStreamExclusive(e.data)) {
                out.insert(out.end(), e.data.begin(), e.data.end());
                return true;
            }
            // A loop point or end without a whole message of its own.
            if (e.subtype == smaf_code::kEnd) ShowSmafSequenceError(ssqd::kTrackEnd);
            if (e.subtype == smaf_code::kExclusive) ShowSmafSequenceError(ssqd::kExclusive);
            return false;
        default: ShowSmafSequenceError(ssqd::kCommand); return false;
    }
}

// The event's bytes; false when it has none that stand on their own (the
// caller writes an empty event in their place).
bool EncodeEventB(const SmafEvent& e, std::vector<std::uint8_t>& out) {
    // Channels fold into 0..3, negatives too (-1 gives 3); events without a channel use 0.
    const int c = e.channel == kNoChannel ? 0 : ((e.channel % 4) + 4) % 4;
    if (e.kind == mobile_kind::kNote) return EncodeNoteB(e, c * 64, out);
    // A cleared event writes nothing of its own, so the caller writes an empty event and its
    // duration still counts.
    if (e.kind == mobile_kind::kCleared) return false;
    if (e.kind == mobile_kind::kControl) return EncodeControlB(e, c, out);
    ShowSmafSequenceError(ssqd::kMusicalData2);
    return false;
}

// A duration longer than the two bytes hold goes on in empty events in
// front of it; returns what is left for the event's own duration.
template <typename Append>
int AppendCarriers(std::vector<std::uint8_t>& out, long long duration, int longest, Append append) {
    // Example: with duration 2L+5 for a longest L, two carriers of L, each followed by the empty
    // event FF 00, are written and 5 is returned.
    duration = std::max<long long>(duration, 0);
    while (duration > longest) {
        append(out, longest);
        Push(out, {0xFF, 0x00});
        duration -= longest;
    }
    return static_cast<int>(duration);
}

}  // namespace

SmafSequenceBytes EncodeSmafSequenceB(std::vector<SmafEvent> events, const std::array<bool, 4>& drum,
                                      long long startUnit, long long stopUnit, long long endUnit) {
    // End-of-track events are taken out because the closing empty event and zeros below end the
    // stream.
    std::erase_if(events, [](const SmafEvent& e) {
        return e.kind == mobile_kind::kControl && e.subtype == mobile_code::kEndOfTrack;
    });
    PrepareSmafEventsB(events, drum);
    SmafSequenceBytes result;
    std::vector<std::uint8_t>& out = result.bytes;
    bool started = false;
    bool stopped = false;
    long long previous = 0;
    long long soundsUntil = 0;
    for (const SmafEvent& e : events) {
        // An event earlier than the one before gets duration 0, since AppendCarriers raises
        // negatives to 0 and previous only grows.
        const int duration = AppendCarriers(out, e.time - previous, kSmafMaxDurationB, AppendSmafDurationB);
        previous = std::max(previous, e.time);
        // The points stand at the event's duration.
        const std::size_t mark = out.size();
        // Start marks the first event at or after startUnit, or the first note when startUnit is
        // negative; stop the first event at or after a non-negative stopUnit.
        if (!started && ((startUnit >= 0 && e.time >= startUnit) || (startUnit < 0 && IsNote(e)))) {
            result.start = static_cast<std::uint32_t>(mark);
            started = true;
        }
        if (!stopped && stopUnit >= 0 && e.time >= stopUnit) {
            result.stop = static_cast<std::uint32_t>(mark);
            stopped = true;
        }
        AppendSmafDurationB(out, duration);
        // An event that writes no bytes still keeps its duration through the empty event FF 00.
        if (!EncodeEventB(e, out)) Push(out, {0xFF, 0x00});
        // End of the note's sound, with a gate of at least 1.
        if (IsNote(e)) soundsUntil = std::max(soundsUntil, e.time + std::max(e.gate, 1));
    }
    // The stream lasts until the latest of the last sounding note, the requested end and the last
    // event.
    const long long close = std::max({soundsUntil, endUnit, previous});
    AppendSmafDurationB(out, AppendCarriers(out, close - previous, kSmafMaxDurationB, AppendSmafDurationB));
    Push(out, {0xFF, 0x00});
    // With no event at or after stopUnit, stop points at the closing zeros.
    if (!stopped) result.stop = static_cast<std::uint32_t>(out.size());
    // A reader meets a zero duration, then 00 00, which it takes as the end of the stream.
    Push(out, {0x00, 0x00, 0x00, 0x00});
    return result;
}

// ---- Flavour B: reading ----

namespace {

// Inverse of AppendSmafDurationB; bit 6 of a two-byte form's first byte is ignored by % 64.
// Returns nothing when the bytes run out.
std::optional<int> ReadDurationB(ByteCursor& in) {
    auto first = in.ReadByte();
    if (!first) return std::nullopt;
    if (*first < 0x80) return *first;
    auto second = in.ReadByte();
    if (!second) return std::nullopt;
    return (*first % 64) * 128 + *second + 128;
}

// Reads the stream one duration-plus-event turn at a time into a new track of the given capacity.
// pending_ holds the duration read before the current event until that event is appended as its
// delta; any failed turn stops reading and keeps what came before.
class StreamReaderB {
public:
    StreamReaderB(std::span<const std::uint8_t> bytes, int capacity, ReadLog& log)
        : in_(bytes), log_(log), track_(std::make_unique<MobileTrackData>(capacity)) {}

    std::unique_ptr<MobileTrackData> Run() {
        // Every turn takes at least one byte.
        while (!in_.AtEnd()) {
            auto duration = ReadDurationB(in_);
            auto first = in_.ReadByte();
            if (!duration || !first) {
                Log(ssqd::kDataSize);
                break;
            }
            // Added before the event is decoded so that whichever event it becomes takes it as its
            // delta.
            pending_ += *duration;
            bool go = true;
            // 00 leads a control, FF an exclusive or empty event, and any other byte is a note
            // byte.
            if (*first == 0x00) {
                go = ReadControl();
            } else if (*first == 0xFF) {
                go = ReadExclusive();
            } else {
                go = ReadNote(*first);
            }
            if (!go) break;
        }
        // Shifts go in only after all events are read, since a shift moves every later note of its
        // channel.
        ApplyShifts();
        return std::move(track_);
    }

private:
    void Add(int channel, int subtype, int value, int note = 0) {
        auto e = std::make_unique<MidiEvent>(ClampDelta(pending_));
        pending_ = 0;
        e->kind = mobile_kind::kControl;
        e->channel = channel;
        e->subtype = subtype;
        e->value = value;
        e->note = note;
        track_->Append(std::move(e));
    }
    // A finding at the read position.
    void Log(std::uint32_t code) { log_.Add(kSmafSequenceFindings, code, in_.Offset()); }
    // Empty events keep the timing of things the track cannot hold.
    void AddEmpty() {
        track_->AppendEmptyEvent(ClampDelta(pending_));
        pending_ = 0;
    }
    bool Short() {
        Log(ssqd::kDataSize);
        return false;
    }

    bool ReadNote(int first) {
        auto gate = ReadDurationB(in_);
        if (!gate) return Short();
        // The first byte holds both channel (bits 6-7) and pitch; the second duration is the gate.
        track_->AppendNote(ClampDelta(pending_), first / 64, SmafNoteBytePitch(first), *gate, kReadVelocity);
        pending_ = 0;
        return true;
    }

    bool ReadControl() {
        auto second = in_.ReadByte();
        if (!second) return Short();
        // The second byte holds the channel in bits 6-7, a group in bits 4-5 and a value in the
        // low nibble.
        const int channel = *second / 64;
        const int group = (*second / 16) % 4;
        const int value = *second % 16;
        if (group == 0) {
            // 00 00: the end of the stream.
            if (value == 0) {
                Add(kNoChannel, smaf_code::kEnd, 0);
                return false;
            }
            Add(channel, smaf_code::kExpression, value);
            return true;
        }
        if (group != 3) {
            // Groups 1 and 2 carry their value in the nibble alone, with no data byte.
            Add(channel, group == 1 ? mobile_code::kPitchBend : smaf_code::kCode33, value);
            return true;
        }
        // Only group 3 has a data byte, whose meaning the nibble picks.
        auto data = in_.ReadByte();
        if (!data) return Short();
        switch (value) {
            case 0: Add(channel, mobile_code::kProgram, *data); break;
            case 1:
                if (*data == 0x80) {
                    Add(channel, mobile_code::kKind, kDrumKindValue);
                } else {
                    Add(channel, smaf_code::kBank, *data);
                }
                break;
            case 2: {
                bool ok = false;
                const int shift = SmafShiftValue(*data, &ok);
                if (!ok) Log(ssqd::kShift);
                Add(channel, smaf_code::kOctaveShift, shift);
                break;
            }
            case 3: Add(channel, smaf_code::kCode33, *data); break;
            case 4: Add(channel, mobile_code::kPitchBend, *data); break;
            case 7: Add(channel, mobile_code::kVolume, *data); break;
            case 10: Add(channel, mobile_code::kPan, *data); break;
            case 11: Add(channel, smaf_code::kExpression, *data); break;
            default:
                // An unknown code is logged and an empty event keeps its duration.
                Log(ssqd::kUndefinedEvent);
                AddEmpty();
        }
        return true;
    }

    bool ReadExclusive() {
        auto second = in_.ReadByte();
        if (!second) return Short();
        // FF 00 is the empty event the writer uses for carriers and events without bytes.
        if (*second == 0x00) {
            AddEmpty();
            return true;
        }
        if (*second != 0xF0) {
            Log(ssqd::kUndefinedEvent);
            AddEmpty();
            return true;
        }
        auto length = in_.ReadByte();
        auto body = length ? in_.Take(*length) : std::span<const std::uint8_t>();
        // A length past the end, a zero length or a body not ending in F7 stops the reading.
        if (!length || body.size() != *length || body.empty() || body.back() != 0xF7) {
            Log(ssqd::kExclusive);
            return false;
        }
        if (body.size() == 6 && std::equal(kBendHead + 2, kBendHead + 5, body.begin())) {
            // The bend and the bend switch share the head; the status tells
            // them apart.
            const int status = body[3];
            if ((status & 0xF0) == 0xB0) {
                // Inverse of the writer's scaling: 0xB1 is centre 64; lower bytes scale by 64/74
                // from 102, floored at 0 and capped at 127.
                const int bend = body[4] == 0xB1 ? 64 : std::max(0, (body[4] - 102) * 64 / 74);
                Add(status % 4, mobile_code::kPitchBend, std::min(bend, 127));
            } else {
                // Bend switches are not kept, since the writer adds them again around each run of
                // bends.
                AddEmpty();
            }
            return true;
        }
        // Other 43 03 messages of six bytes start the handset's own sounds,
        // which no MIDI file can carry: kept as they are, and told.
        if (body.size() == 6 && body[0] == kBendHead[2] && body[1] == kBendHead[3]) Log(ssqd::kDeviceSound);
        // Kept with its FF F0 and length bytes so IsStreamExclusive accepts it when written again.
        std::vector<std::uint8_t> message = {0xFF, 0xF0, static_cast<std::uint8_t>(*length)};
        message.insert(message.end(), body.begin(), body.end());
        auto e = std::make_unique<MidiEvent>(ClampDelta(pending_));
        pending_ = 0;
        e->kind = mobile_kind::kControl;
        e->subtype = smaf_code::kExclusive;
        e->channel = kNoChannel;
        e->SetData(message.data(), static_cast<int>(message.size()));
        track_->Append(std::move(e));
        return true;
    }

    // Each channel's last octave shift moves its following notes.
    void ApplyShifts() {
        std::array<int, 4> shift{};
        for (int i = 0; i < track_->Count(); ++i) {
            MidiEvent& e = *track_->Event(i);
            if (e.channel < 0 || e.channel >= 4) continue;
            const auto c = static_cast<std::size_t>(e.channel);
            if (e.kind == mobile_kind::kControl && e.subtype == smaf_code::kOctaveShift) {
                shift[c] = e.value;
                // Cleared instead of removed, so its delta stays in the track; the writer writes
                // an empty event for it.
                e.kind = mobile_kind::kCleared;
            } else if (e.kind == mobile_kind::kNote) {
                // Example: a drum note byte 0x0B reads as 47, and a shift of -1 before it makes
                // 35.
                e.note = std::clamp(e.note + 12 * shift[c], 0, 127);
            }
        }
    }

    ByteCursor in_;
    ReadLog& log_;
    std::unique_ptr<MobileTrackData> track_;
    long long pending_ = 0;
};

}  // namespace

std::unique_ptr<MobileTrackData> DecodeSmafSequenceB(std::span<const std::uint8_t> bytes, int capacity,
                                                     ReadLog& log) {
    // Each call reads with a fresh reader, so no state carries between streams.
    return StreamReaderB(bytes, capacity, log).Run();
}

// ---- Both flavours ----

namespace {

// The sound module's setup messages the flavour-A writers put first (after
// F0 and the length); universal messages (7E, 7F) set no sound either.
constexpr std::uint8_t kModuleSetups[][6] = {
    {0x43, 0x79, 0x06, 0x7F, 0x00, 0x7F},
    {0x43, 0x79, 0x06, 0x7F, 0x7F, 0xF7},
};
constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kUniversalRealTime = 0x7F;

bool StartsHandsetSound(const MidiEvent& e) {
    if (e.kind != mobile_kind::kControl || e.subtype != smaf_code::kExclusive) return false;
    const std::span<const std::uint8_t> data(e.GetData(), static_cast<std::size_t>(std::max(e.DataLength(), 0)));
    // Flavour B keeps FF F0 and the length before the message, flavour A F0
    // and the length.
    const std::size_t head = !data.empty() && data[0] == 0xFF ? 3 : 2;
    if (data.size() <= head) return false;
    const auto message = data.subspan(head);
    // Only the first byte after the head is checked for the universal messages; the setups are
    // matched on their first six bytes.
    if (message[0] == kUniversalNonRealTime || message[0] == kUniversalRealTime) return false;
    for (const auto& setup : kModuleSetups)
        if (message.size() >= std::size(setup) && std::equal(std::begin(setup), std::end(setup), message.begin()))
            return false;
    return true;
}

}  // namespace

// True only if no track holds a note and at least one exclusive event starts a handset sound; the
// first note seen returns false at once, and null tracks are skipped.
bool SmafSoundsAreTheHandsets(const std::vector<const MobileTrackData*>& tracks) {
    bool started = false;
    for (const MobileTrackData* t : tracks)
        for (int i = 0; t && i < t->Count(); ++i) {
            const MidiEvent& e = *t->Event(i);
            if (e.kind == mobile_kind::kNote) return false;
            started = started || StartsHandsetSound(e);
        }
    return started;
}
