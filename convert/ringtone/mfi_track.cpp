/*
 * Turns one ringtone track into an MFi or PMD "trac" chunk held in bytes_. Write drives the work:
 * it readies the events (markers or PMD layout, terminal 5 order, the type-252 voice block), drops
 * cleared events and splits long deltas, then writes each event as a delta byte plus the bytes
 * EncodeEvent picks. EncodeEvent sends notes and controls to EncodeNote, EncodeControl,
 * EncodeMultiControl or EncodePmd, and writes a NOP for anything refused. The slot kinds set at
 * construction decide whether a channel's notes are coded as melodic or drum. Warnings go through
 * function-local reporters shared by all tracks and reset by each constructor.
 */
#include "convert/ringtone/mfi_track.h"

#include <algorithm>

#include "convert/ringtone/mfi_voice_tables.h"
#include "core/reporters.h"
#include "core/utilities.h"

namespace {

// Error texts of the "MFTK" reporter, used by ShowError and by the drum warning.
const CodeText kMfiTrackTable[] = {
    {mftk::kInternal, "Internal Error occued in MFiTrack!"},
    {mftk::kDataAfterStop, "There are data after STOP marker in MFiTrack!"},
    {mftk::kTempoClamped,
     "The number more than 255 is set for tempo. The number has been modified to 255."},
    {mftk::kChannelType, "Invalid channel type in MFiTrack!"},
    {mftk::kTrackId, "Invalid Track ID has been found in MFiTrack!"},
    {mftk::kUnknownEvent, "Unknown event has been found in MFiTrack!"},
    {mftk::kInvalidData, "Invalid data has been found in MFiTrack!"},
    {mftk::kTempoRange, "Tempo is out of range!"},
    {mftk::kDrumSetting, "Invalid setting of drum in MFiTrack!"},
    {mftk::kVibrato, "Invalid vibrato in MFiTrack!"},
    {mftk::kInvalidEvent, "Invalid event has been found in MFiTrack!"},
    {mftk::kMfiType, "Invalid MFi type in MFiTrack!"},
    {mftk::kSizeOver, "Size over in MFiTrack!"},
    {mftk::kLoopInvalid, "Invalid information of loop in MFiTrack!"},
    {mftk::kEventType, "Invalid event type has been found in MFiTrack!"},
    {mftk::kDrumInvalid, "Drum is invalid in MFiTrack!"},
    {mftk::kDataInvalid, "Data is invalid!"},
    {mftk::kChannelTypeInvalid, "Channel Type is invalid!"},
    {mftk::kShiftInvalid, "Shift data is invalid!"},
    {mftk::kExclusiveInvalid, "Exclusive data is invalid!"},
    {mftk::kCommandInvalid, "Command is invalid!"},
    {mftk::kChannelInvalid, "Channel is invalid!"},
    {mftk::kDrumOperation, "Error occured in drum data operation!"},
};
constexpr ClassReporter kMfiTrackReporter("MFTK", kMfiTrackTable, "Error occured in MFiTrack!");

// The once-only warnings share their codes with errors of other texts.
const CodeText kMfiWarningTable[] = {
    {mftk::kInternal, "MFiトラックで内部エラーが発生しました。"},
    {mftk::kRangeWarning, "音域が範囲内にありません。範囲内に調整しました。"},
    {mftk::kBendWarning,
     "この機種ではピッチベンドは使用できませんので一部のデータを無効にしました。"},
    {mftk::kBend16Warning,
     "16ボイスの機種ではピッチベンドは使用できませんので一部のデータを無効にしました。"},
};
// The warning texts share the tag and some codes with the error table, so a code's text depends on
// which reporter shows it.
constexpr ClassReporter kMfiWarningReporter("MFTK", kMfiWarningTable, "Error occured in MFiTrack!");

// One shared instance, built on first use; ResetWarnings clears it, so a warning can come again
// for a later track.
OnceWarning& Warnings() {
    static OnceWarning warnings(kMfiWarningReporter);
    return warnings;
}

// A drum part the voice type cannot play is named once per track: a box for
// every drum note would have to be dismissed hundreds of times.
OnceWarning& DrumWarning() {
    static OnceWarning warning(kMfiTrackReporter);
    return warning;
}

// One byte's limit: deltas, gates and tempo bytes above it are split or clamped.
constexpr int kMaxByte = 255;
// Step passed with kMaxByte to MobileTrackData::SplitLongGates.
constexpr int kGateSplitStep = 254;
// An event whose bytes pass this size is refused and written as a NOP.
constexpr std::size_t kScratchSize = 4096;
// Prefix byte of every extended (non-note) event.
constexpr std::uint8_t kExt = 0xFF;
// The key coded as 0 in melodic notes; codes run to kCodeTop - 1, keys 45 to 107.
constexpr int kMelodicBase = 45;
// The drum key coded as 0 on the multi-track and 4/5 types.
constexpr int kDrumBase = 35;
constexpr int kCodeTop = 63;
// Microseconds in a minute, for turning a beat length into beats a minute.
constexpr int kTempoMinute = 60000000;
// The channel a reader plays as drums; PMD carries every drum channel here.
constexpr int kDrumChannel = 9;

// Each int is cut to its low byte as it is appended.
void Put(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
}

// A negative from is taken as 0; -1 when no control of the subtype follows.
int FindFirst(const MobileTrackData& t, int subtype, int from = 0) {
    for (int i = std::max(from, 0); i < t.Count(); ++i)
        if (IsMobileControl(*t.Event(i), subtype)) return i;
    return -1;
}

int FindFirstNote(const MobileTrackData& t) {
    for (int i = 0; i < t.Count(); ++i)
        if (t.Event(i)->kind == mobile_kind::kNote) return i;
    return -1;
}

// Takes the event out (its delta going to the next) and puts it first with
// delta 0.
void MoveToFront(MobileTrackData& t, int index) {
    // FindFirst's -1 reaches here when there is nothing to move.
    if (index < 0) return;
    auto copy = std::make_unique<MidiEvent>(*t.Event(index));
    t.DeleteEvent(index);
    copy->delta = 0;
    t.InsertEvent(0, 2, std::move(copy));
}

// Terminal ids whose tempo event byte is 0xC3; every other id gets 0xC4.
bool TempoTerminal48(int terminalId) {
    return terminalId == 2 || terminalId == 13 || (terminalId >= 21 && terminalId <= 24);
}

}  // namespace

void MFiTrack::ShowError(std::uint32_t code) {
    kMfiTrackReporter.Show(code);
}

void MFiTrack::ShowWarning(std::uint32_t code) {
    Warnings().Show(code);
}

// The same reporters' words, for findings kept in a ReadLog.
const ReporterWords kMfiTrackFindings = ClassReporterWords<kMfiTrackReporter>();
const ReporterWords kMfiTrackWarningFindings = ClassReporterWords<kMfiWarningReporter>();

// Constructors call this, so each track's warnings are shown afresh.
void MFiTrack::ResetWarnings() {
    Warnings().Reset();
    DrumWarning().Reset();
}

// The nearest whole beats a minute: a floor would write 92 beats a minute
// (652,174 µs) as 91 and play the whole song over a percent slow.
int MfiTempoBpm(int microseconds) {
    // A zero or negative beat length gives 256, one past the byte, so MfiTempoData clamps it and
    // reports.
    if (microseconds <= 0) return kMaxByte + 1;
    // Rounding: (60,000,000 + 326,087) / 652,174 is 92; a beat longer than 120 s would give 0, so
    // 1 is the floor.
    return std::max((kTempoMinute + microseconds / 2) / microseconds, 1);
}

// The beat length a reader hears at the written tempo: 652,174 µs writes 92 and reads back as
// 652,173; the cap at 255 keeps fast tempos in the byte.
int MfiTempoReadBack(int microseconds) {
    return kTempoMinute / std::min(MfiTempoBpm(microseconds), kMaxByte);
}

// Beats a minute as the tempo byte; a beat of 234,833 µs or shorter rounds above 255 and is
// clamped with an error.
int MfiTempoData(int microseconds) {
    const int bpm = MfiTempoBpm(microseconds);
    if (bpm > kMaxByte) {
        MFiTrack::ShowError(mftk::kTempoClamped);
        return kMaxByte;
    }
    return bpm;
}

// Key to a 6-bit code and an octave code. Below 45 the key is raised whole octaves: key 30 gives k
// -15, shift 2, code 9 (key 54). From 108 up it is lowered: key 110 gives k 65, shift -1, code 53
// (key 98).
void MfiMelodicCode(int note, int* code, int* octave) {
    int k = note - kMelodicBase;
    int shift = 0;
    if (k < 0) {
        shift = (-k - 1) / 12 + 1;
        k = 11 - (-k - 1) % 12;
    } else if (k >= kCodeTop) {
        shift = -((k - kCodeTop) / 12 + 1);
        k = (k - kCodeTop) % 12 + 51;
    }
    // The octave code a reader takes back as the opposite shift.
    int oct = 0;
    // Shifts beyond -1..2 (key 20 or lower, key 120 or higher) keep octave code 0 and warn, so the
    // note sounds octaves away.
    switch (shift) {
        case 0: oct = 0; break;
        case 1: oct = 3; break;
        case 2: oct = 2; break;
        case -1: oct = 1; break;
        default: MFiTrack::ShowWarning(mftk::kRangeWarning); break;
    }
    *code = k;
    *octave = oct;
}

// A null track becomes an empty one. Each slot is drum when IsDrumChannel returns 1, melodic when
// the channel is present otherwise, and none when absent.
MFiTrack::MFiTrack(std::unique_ptr<MobileTrackData> track, int voiceType, int index)
    : track_(std::move(track)), voiceType_(voiceType), index_(index) {
    ResetWarnings();
    if (!track_) track_ = std::make_unique<MobileTrackData>(0);
    for (int c = 0; c < kChannels; ++c)
        kinds_[static_cast<std::size_t>(c)] = track_->HasChannel(c)
                                                  ? (track_->IsDrumChannel(c) == 1 ? kKindDrum
                                                                                   : kKindMelodic)
                                                  : kKindNone;
}

// An empty track with every slot melodic until SetSlotKind changes one.
MFiTrack::MFiTrack(int voiceType, int index)
    : track_(std::make_unique<MobileTrackData>(0)), voiceType_(voiceType), index_(index) {
    ResetWarnings();
    kinds_.fill(kKindMelodic);
}

// A channel outside 0..kChannels-1 is kind none, which EncodeNote refuses.
int MFiTrack::SlotKind(int channel) const {
    return channel >= 0 && channel < kChannels ? kinds_[static_cast<std::size_t>(channel)]
                                               : kKindNone;
}

void MFiTrack::SetSlotKind(int channel, int kind) {
    if (channel >= 0 && channel < kChannels) kinds_[static_cast<std::size_t>(channel)] = kind;
}

// A gap event is inserted at i and the event moves to i+1, where the loop meets it again: a delta
// of 600 becomes gaps of 255 and 255 before the event with 90. The cleared gaps are written as
// NOPs.
void MFiTrack::SplitLongDeltas() {
    MobileTrackData& t = *track_;
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        if (e.delta <= kMaxByte) continue;
        e.delta -= kMaxByte;
        auto gap = std::make_unique<MidiEvent>(kMaxByte);
        gap->kind = mobile_kind::kCleared;
        t.InsertEvent(i, 2, std::move(gap));
    }
}

// Lengths above the gate byte are split by the track itself, with 255 as the limit and 254 as the
// step.
void MFiTrack::SplitLongGates() {
    track_->SplitLongGates(kMaxByte, kGateSplitStep);
}

// Loop points become start and stop points; without them track 0 gets a
// start before its first note and a stop at its end.
void MFiTrack::PrepareMarkers() {
    MobileTrackData& t = *track_;
    int loops = t.CountControls(mobile_code::kLoop);
    // A single loop point cannot mark both start and stop, so it is dropped with an error.
    if (loops == 1) {
        ShowError(mftk::kLoopInvalid);
        t.RemoveControls(mobile_code::kLoop);
        loops = 0;
    }
    // Two or more loop points, or any track but 0, keep their loop points as start and stop and
    // lose every end marker.
    if (loops >= 2 || index_ != 0) {
        t.RenameControls(mobile_code::kLoop, mfi_code::kStartStop);
        t.RemoveControls(mobile_code::kEndOfTrack);
        return;
    }
    int first = FindFirstNote(t);
    if (first >= 0) {
        // The start takes the first note's delta and the note follows it at 0, so no time shifts.
        auto start = NewMobileControl(t.Event(first)->delta, kNoChannel, mfi_code::kStartStop, 0);
        t.Event(first)->delta = 0;
        t.InsertEvent(first, 2, std::move(start));
    }
    int end = -1;
    for (int i = 0; i < t.Count(); ++i)
        if (IsMobileControl(*t.Event(i), mobile_code::kEndOfTrack)) end = i;
    if (end >= 0) {
        // Only the last end marker is kept by the owner; earlier ones go.
        for (int i = 0; i < end; ++i)
            if (IsMobileControl(*t.Event(i), mobile_code::kEndOfTrack)) t.Event(i)->kind = mobile_kind::kCleared;
        // The last end marker becomes the stop (value 1); a stop not at the end is reported, not
        // moved.
        t.Event(end)->subtype = mfi_code::kStartStop;
        t.Event(end)->value = 1;
        if (end != t.Count() - 1) ShowError(mftk::kDataAfterStop);
        return;
    }
    // No end marker: the stop goes after the last event at the time the longest-sounding note
    // ends, e.g. last event at 960, a note at 900 of length 120, stop delta 60.
    long long last = 0;
    long long now = 0;
    for (int i = 0; i < t.Count(); ++i) {
        const MidiEvent& e = *t.Event(i);
        now += e.delta;
        if (e.kind == mobile_kind::kNote) last = std::max(last, now + e.length);
    }
    t.Append(NewMobileControl(static_cast<int>(std::max(0LL, last - now)), kNoChannel,
                        mfi_code::kStartStop, 1));
}

// Terminal id 5 wants the setup first and a delay carrier before each stop.
void MFiTrack::ArrangeForTerminal5() {
    // Each MoveToFront puts its event first, so the last moved leads: start, tempo, master volume,
    // long extension. The start is the last value-0 start in the track.
    MobileTrackData& t = *track_;
    MoveToFront(t, FindFirst(t, mfi_code::kLongExtension));
    MoveToFront(t, FindFirst(t, mobile_code::kStartMasterVolume));
    MoveToFront(t, FindFirst(t, mobile_code::kTempo));
    int start = -1;
    for (int i = 0; i < t.Count(); ++i)
        if (IsMobileControl(*t.Event(i), mfi_code::kStartStop) && t.Event(i)->value == 0) start = i;
    MoveToFront(t, start);
    bool stopped = false;
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        if (!IsMobileControl(e, mfi_code::kStartStop) || e.value != 1) continue;
        // The carrier takes the stop's delta; EncodeControl writes it as a NOP, so the time is
        // held before the stop, which then follows at delta 0.
        t.InsertEvent(i, 2, NewMobileControl(e.delta, kNoChannel, mfi_code::kDelayCarrier, 0));
        // The inserted carrier is at i and the stop at i+1; ++i skips the stop so it is not met
        // again.
        t.Event(i + 1)->delta = 0;
        ++i;
        stopped = true;
    }
    // Without a stop a delay carrier of delta 0 still ends the track.
    if (!stopped) t.Append(NewMobileControl(0, kNoChannel, mfi_code::kDelayCarrier, 0));
}

// The type-252 voice block: each channel's program voice, before the start.
void MFiTrack::InsertVoiceExclusive() {
    // Each of slots 0..3 gets a byte c*32+1, its MfiVoice8 bytes and 0x01, after the three-byte
    // lead. A negative program value is taken as program 0.
    MobileTrackData& t = *track_;
    std::vector<std::uint8_t> block = {0x00, 0x29, 0x01};
    for (int c = 0; c < 4; ++c) {
        int program = std::max(t.GetControlValue(c, mobile_code::kProgram), 0);
        block.push_back(static_cast<std::uint8_t>(c * 32 + 1));
        for (std::uint8_t b : MfiVoice8(program))
            block.push_back(b);
        block.push_back(0x01);
    }
    auto e = NewMobileControl(0, kNoChannel, mfi_code::kExclusive, 0);
    e->SetData(block.data(), static_cast<int>(block.size()));
    // With no start the block goes first, taking event 0's delta; an empty track just gets the
    // block.
    int at = 0;
    for (int i = 0; i < t.Count(); ++i) {
        if (IsMobileControl(*t.Event(i), mfi_code::kStartStop) && t.Event(i)->value == 0) {
            at = i;
            break;
        }
    }
    if (at < t.Count()) {
        e->delta = t.Event(at)->delta;
        t.Event(at)->delta = 0;
    }
    // Written by EncodeControl as 0xFF 0xF0 and the block bytes.
    t.InsertEvent(at, 2, std::move(e));
}

// Order matters: gates are split before the markers are placed, cleared events are dropped before
// deltas are split (else the split's gaps would go too), and pmdSlots_ is reset before any PMD
// event is encoded.
void MFiTrack::Write(int terminalId) {
    MobileTrackData& t = *track_;
    SplitLongGates();
    if (mfi_voice::IsPmd(voiceType_)) {
        PreparePmd();
    } else {
        PrepareMarkers();
        if (terminalId == 5) ArrangeForTerminal5();
        if (voiceType_ == mfi_voice::kMelo252) InsertVoiceExclusive();
    }
    t.RemoveClearedEvents();
    // Type 5 tracks after track 0 keep their timing but their start and stop are written as NOPs.
    if (voiceType_ == mfi_voice::kMelo5 && index_ != 0)
        t.RenameControls(mfi_code::kStartStop, mfi_code::kDelayCarrier);
    SplitLongDeltas();
    // Each PMD slot starts carrying its own channel number.
    pmdSlots_ = {0, 1, 2, 3};
    // Chunk id and a four-byte length, filled in after the events.
    bytes_.assign({'t', 'r', 'a', 'c', 0, 0, 0, 0});
    std::vector<std::uint8_t> body;
    for (int i = 0; i < t.Count(); ++i) {
        const MidiEvent& e = *t.Event(i);
        // Deltas are at most 255 after SplitLongDeltas; anything larger is reported and clamped.
        if (e.delta > kMaxByte) ShowError(mftk::kDataInvalid);
        bytes_.push_back(static_cast<std::uint8_t>(std::clamp(e.delta, 0, kMaxByte)));
        body.clear();
        EncodeEvent(e, terminalId, body);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
    }
    // Delta 0 and the end event close the chunk.
    Put(bytes_, {0x00, kExt, 0xDF, 0x00});
    // The length counts the bytes after the eight-byte head.
    WriteBigEndian32(bytes_.data() + 4, static_cast<std::uint32_t>(bytes_.size() - 8));
}

// out is empty on entry, so the multi-control and PMD coders can test it to see whether they wrote
// anything.
void MFiTrack::EncodeEvent(const MidiEvent& e, int terminalId, std::vector<std::uint8_t>& out) {
    bool written = false;
    if (e.kind == mobile_kind::kNote) {
        written = mfi_voice::IsPmd(voiceType_) ? EncodePmd(e, out) : EncodeNote(e, out);
    } else if (e.kind == mobile_kind::kControl) {
        written = mfi_voice::IsPmd(voiceType_) ? EncodePmd(e, out)
                                               : EncodeControl(e, terminalId, out);
    } else if (e.kind != mobile_kind::kCleared) {
        ShowError(mftk::kEventType);
    }
    // Events are refused whole when too large.
    if (out.size() > kScratchSize) {
        ShowError(mftk::kSizeOver);
        written = false;
    }
    // An event that writes nothing still holds its delta: a NOP keeps the
    // bytes after it in step.
    if (!written || out.empty()) {
        out.clear();
        Put(out, {kExt, 0xDE, 0x00});
    }
}

// The first byte is slot*64 + code, the second the gate, the third (on three-byte types) velocity
// over 2 times 4 plus the octave code: velocity 100 gives 200, plus octave.
bool MFiTrack::EncodeNote(const MidiEvent& e, std::vector<std::uint8_t>& out) {
    // A non-negative slot from any channel: channel 9 gives slot 1, -1 gives 3.
    const int c = ((e.channel % 4) + 4) % 4;
    const int kind = SlotKind(e.channel);
    const int gate = std::clamp(e.length, 0, kMaxByte);
    const int v = std::clamp(e.velocity, 0, 127);
    int code = 0;
    int third = 0;
    if (kind == kKindMelodic) {
        int octave = 0;
        MfiMelodicCode(e.note, &code, &octave);
        third = octave + (v / 2) * 4;
        // A two-byte note has no octave byte: a key below 45 or above 107
        // sounds an octave or more away, which is told once.
        if (octave != 0 && mfi_voice::IsTwoByteNote(voiceType_)) ShowWarning(mftk::kRangeWarning);
    } else if (kind == kKindDrum) {
        // CMID drums: keys 35..44 become codes 2..11 with 3 in the low bits of the third byte;
        // e.g. key 36 at velocity 101 gives code 3, third 203. Keys 45..81 become codes 0..36 with
        // velocity (even) times 2.
        if (voiceType_ == mfi_voice::kCmid) {
            if (e.note >= 35 && e.note <= 44) {
                code = e.note - 33;
                third = (v & ~1) * 2 + 3;
            } else if (e.note >= 45 && e.note <= 81) {
                code = e.note - 45;
                third = (v & ~1) * 2;
            } else {
                DrumWarning().Show(mftk::kDrumInvalid);
                return false;
            }
        } else if (mfi_voice::IsMulti(voiceType_) || voiceType_ == mfi_voice::kMelo4 ||
                   voiceType_ == mfi_voice::kMelo5) {
            // Keys above 98 all take code 63; keys below 35 take 0.
            code = std::clamp(e.note - kDrumBase, 0, 63);
            third = (v / 2) * 4;
        } else {
            DrumWarning().Show(mftk::kDrumInvalid);
            return false;
        }
    } else {
        ShowError(mftk::kChannelTypeInvalid);
        return false;
    }
    out.push_back(static_cast<std::uint8_t>(c * 64 + code));
    out.push_back(static_cast<std::uint8_t>(gate));
    // Two-byte types drop the third byte, velocity and octave code with it.
    if (!mfi_voice::IsTwoByteNote(voiceType_)) out.push_back(static_cast<std::uint8_t>(third & 0xFF));
    return true;
}

// c is the slot's top two bits; events without a channel use slot 0.
bool MFiTrack::EncodeControl(const MidiEvent& e, int terminalId, std::vector<std::uint8_t>& out) {
    const int ch = e.channel == kNoChannel ? 0 : e.channel;
    const int c = (ch % 4) * 64;
    const int t = voiceType_;
    switch (e.subtype) {
        case mobile_code::kProgram:
        case mfi_code::kBankProgram: {
            if (t == mfi_voice::kCmid && SlotKind(ch) == kKindDrum) return false;
            // Program 70 in slot 1 writes 0xE1 with 64+1+2 = 67, then 0xE0 with 64+6 = 70; bank
            // program adds 4 instead of 2.
            const int bank = e.subtype == mobile_code::kProgram ? 2 : 4;
            const int p = std::clamp(e.value, 0, 127);
            Put(out, {kExt, 0xE1, c + p / 64 + bank, 0x00, kExt, 0xE0, c + p % 64});
            return true;
        }
        case mobile_code::kExpression:
        case mfi_code::kDelayCarrier:
        // The song's master-volume exclusive has no MFi event: it is left
        // out like expression.
        case mobile_code::kMasterVolume:
            return false;
        case mobile_code::kKind:
            // Kind byte is channel times 8 plus the drum bit, so channels 0..15 fit.
            if (mfi_voice::IsMulti(t) || t == mfi_voice::kMelo4 || t == mfi_voice::kMelo5) {
                if (ch > 15) {
                    ShowError(mftk::kChannelInvalid);
                    return false;
                }
                Put(out, {kExt, 0xBA, ch * 8 + (e.value & 1)});
                return true;
            }
            // CMID marks a drum slot by pointing it at channel 9; other types drop a melodic kind
            // and report a drum one.
            if (t == mfi_voice::kCmid && e.value == 1) {
                Put(out, {kExt, 0xE5, c + kDrumChannel});
                return true;
            }
            if (e.value == 1) ShowError(mftk::kInternal);
            return false;
        case mobile_code::kVolume:
            // Volume 0..127 is halved into 0..63.
            Put(out, {kExt, 0xE2, c + std::clamp(e.value, 0, 127) / 2});
            return true;
        case mobile_code::kTempo:
            Put(out, {kExt, TempoTerminal48(terminalId) ? 0xC3 : 0xC4, MfiTempoData(e.value)});
            return true;
        case mobile_code::kStartMasterVolume:
            Put(out, {kExt, 0xB0, std::clamp(e.value, 0, 127)});
            return true;
        case mfi_code::kTempoOutOfRange:
            ShowError(mftk::kTempoRange);
            return false;
        case mfi_code::kStartStop:
            // Type 7 codes start and stop as 0x7C and 0x7D; type 1 ends with the end event instead
            // of a stop; the rest write the value after 0xD0.
            if (t == mfi_voice::kMulti7) {
                Put(out, {kExt, 0xDD, e.value == 1 ? 0x7D : 0x7C});
            } else if (t == mfi_voice::kMelo1 && e.value == 1) {
                Put(out, {kExt, 0xDF, 0x00});
            } else {
                Put(out, {kExt, 0xD0, e.value & 0xFF});
            }
            return true;
        case mfi_code::kExclusive:
        case mfi_code::kLongExtension:
            // A long extension's data carries its own event byte; an exclusive gets 0xF0 first.
            out.push_back(kExt);
            if (e.subtype == mfi_code::kExclusive) out.push_back(0xF0);
            out.insert(out.end(), e.GetData(), e.GetData() + std::max(e.DataLength(), 0));
            return true;
        case mfi_code::kFormat71:
            Put(out, {kExt, 0xE7, (c + e.value) & 0xFF});
            return true;
        case mfi_code::kFormat72:
            Put(out, {kExt, 0xDD, e.value & 0xFF});
            return true;
        case mfi_code::kSysEx:
            // The data goes out raw with no prefix; the event is kept but reported.
            out.insert(out.end(), e.GetData(), e.GetData() + std::max(e.DataLength(), 0));
            ShowError(mftk::kExclusiveInvalid);
            return true;
        default:
            return EncodeMultiControl(e, terminalId, out);
    }
}

// The controls only the multi-track handsets play.
bool MFiTrack::EncodeMultiControl(const MidiEvent& e, int terminalId,
                                  std::vector<std::uint8_t>& out) {
    // Reached with out still empty, so !out.empty() tells whether the type takes the control.
    const int ch = e.channel == kNoChannel ? 0 : e.channel;
    const int c = (ch % 4) * 64;
    const int t = voiceType_;
    // Types 6, 7 and 32 take bend range, modulation and pitch bend.
    const bool fullMulti = t == mfi_voice::kMulti6 || t == mfi_voice::kMulti7 || t == mfi_voice::kMulti32;
    switch (e.subtype) {
        case mobile_code::kPan:
            // Pan is written only on types 6, 7 and 9; on any other the event becomes a NOP.
            if (t == mfi_voice::kMulti6 || t == mfi_voice::kMulti7 || t == mfi_voice::kMulti9)
                Put(out, {kExt, 0xE3, c + std::clamp(e.value, 0, 127) / 2});
            return !out.empty();
        case mobile_code::kBendRange:
            if (fullMulti) Put(out, {kExt, 0xE7, (c + e.value) & 0xFF});
            return !out.empty();
        case mobile_code::kModulation:
            if (fullMulti) Put(out, {kExt, 0xEA, c + std::clamp(e.value, 0, 127) / 2});
            return !out.empty();
        case mobile_code::kPitchBend: {
            if (t == mfi_voice::kMulti8) {
                ShowWarning(mftk::kBendWarning);
                return false;
            }
            if (t == mfi_voice::kMulti9) {
                ShowWarning(mftk::kBend16Warning);
                return false;
            }
            if (!fullMulti && t != mfi_voice::kPmdRead) {
                ShowError(mftk::kInternal);
                return false;
            }
            // b/2 goes into the 0xE4 byte; the even flag picks the lead event's byte.
            const int b = std::clamp(e.value, 0, 127);
            const bool even = b % 2 == 0;
            // Slot 0, b = 65 writes 0xE8 48, then 0xE4 32.
            if (terminalId == 1 || terminalId == 2 || terminalId == 6) {
                Put(out, {kExt, 0xE8, c + (even ? 32 : 48), 0x00, kExt, 0xE4, c + b / 2});
            } else if (terminalId == 8 || terminalId == 10 || terminalId == 11 ||
                       (terminalId >= 14 && terminalId <= 16) ||
                       (terminalId >= 18 && terminalId <= 20) || terminalId == 22) {
                // The %64 drops the slot bits, so the 0xE9 byte is 32 for an even value and 16 for
                // an odd one; an odd value adds 1 to the 0xE4 byte.
                Put(out, {kExt, 0xE9, (c + 16 * (even ? 1 : 0)) % 64 + 16, 0x00, kExt, 0xE4,
                          (c + b / 2 + (even ? 0 : 1)) & 0xFF});
            } else {
                Put(out, {kExt, 0xE4, c + b / 2});
            }
            return true;
        }
        default:
            ShowError(mftk::kCommandInvalid);
            return false;
    }
}

// The PMD stream: the drum channel on channel 9, only drum kinds kept, the
// first tempo before the first note, and no end marker (the end event
// stands for it).
void MFiTrack::PreparePmd() {
    // Readies a PMD track: keeps drums on channel 9, clears non-drum kinds and the end and loop
    // markers, and puts the first tempo before the first note.
    MobileTrackData& t = *track_;
    // Only the first drum channel found is moved, and only when channel 9 is free.
    if (!t.HasChannel(kDrumChannel)) {
        for (int c = 0; c < kChannels; ++c) {
            if (c == kDrumChannel || SlotKind(c) != kKindDrum) continue;
            t.MoveChannel(c, kDrumChannel);
            SetSlotKind(kDrumChannel, kKindDrum);
            SetSlotKind(c, kKindNone);
            break;
        }
    }
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        // Cleared here, dropped by Write's RemoveClearedEvents; Write's end event replaces the end
        // marker.
        if (IsMobileControl(e, mobile_code::kKind) && e.value != 1) e.kind = mobile_kind::kCleared;
        if (IsMobileControl(e, mobile_code::kEndOfTrack) || IsMobileControl(e, mobile_code::kLoop))
            e.kind = mobile_kind::kCleared;
    }
    int tempo = FindFirst(t, mobile_code::kTempo);
    int note = FindFirstNote(t);
    // A missing tempo gives -1 and no move; deleting a tempo after the note leaves the note's
    // index unchanged.
    if (tempo > note && note >= 0) {
        auto copy = std::make_unique<MidiEvent>(*t.Event(tempo));
        t.DeleteEvent(tempo);
        copy->delta = t.Event(note)->delta;
        t.Event(note)->delta = 0;
        t.InsertEvent(note, 2, std::move(copy));
    }
}

bool MFiTrack::EncodePmd(const MidiEvent& e, std::vector<std::uint8_t>& out) {
    // Channels are clamped to 0..15 so slot and kind lookups stay in range.
    const int ch = e.channel == kNoChannel ? 0 : std::clamp(e.channel, 0, kChannels - 1);
    const int slot = ch % 4;
    const bool drum = SlotKind(ch) == kKindDrum;
    const bool addressed = e.kind == mobile_kind::kNote || IsMobileControl(e, mobile_code::kProgram) ||
                           IsMobileControl(e, mobile_code::kVolume) || IsMobileControl(e, mobile_code::kKind);
    // Every drum channel is carried as channel 9, the one a reader plays as
    // drums; a slot still carrying its first channel is selected too.
    const int carried = drum ? kDrumChannel : ch;
    // A slot change is written only when the channel a slot carries differs: channel 5 on slot 1
    // first writes 0xE5 with 64+5 = 69; a drum channel 13 writes 64+9 = 73.
    if (addressed && pmdSlots_[static_cast<std::size_t>(slot)] != carried) {
        Put(out, {kExt, 0xE5, slot * 64 + carried, 0x00});
        pmdSlots_[static_cast<std::size_t>(slot)] = carried;
    }
    if (e.kind == mobile_kind::kNote) {
        int code = 0;
        int third = 0;
        const int v = std::clamp(e.velocity, 0, 127);
        if (drum) {
            // Drum keys as CMID's; keys outside 35..81 are clamped to 45..81 rather than refused.
            if (e.note >= 35 && e.note <= 44) {
                code = e.note - 33;
                third = (v & ~1) * 2 + 3;
            } else {
                code = std::clamp(e.note, 45, 81) - 45;
                third = (v & ~1) * 2;
            }
        } else {
            int octave = 0;
            MfiMelodicCode(e.note, &code, &octave);
            third = octave + (v / 2) * 4;
        }
        // PMD notes always take three bytes.
        Put(out, {slot * 64 + code, std::clamp(e.length, 0, kMaxByte), third & 0xFF});
        return true;
    }
    const int c = slot * 64;
    switch (e.subtype) {
        case mobile_code::kProgram:
            // Drum slots take no program; a pending slot change still goes out below.
            if (drum) break;
            Put(out, {kExt, 0xE1, c + e.value / 64 + 2, 0x00, kExt, 0xE0, c + e.value % 64});
            return true;
        case mobile_code::kKind:
            break;
        case mobile_code::kVolume:
            Put(out, {kExt, 0xE2, c + std::clamp(e.value, 0, 127) / 2});
            return true;
        case mobile_code::kTempo:
            Put(out, {kExt, 0xC4, MfiTempoData(e.value)});
            return true;
        case mobile_code::kStartMasterVolume:
            Put(out, {kExt, 0xB0, std::clamp(e.value, 0, 127)});
            return true;
        case mfi_code::kDelayCarrier:
            break;
        case mfi_code::kSysEx:
            out.insert(out.end(), e.GetData(), e.GetData() + std::max(e.DataLength(), 0));
            ShowError(mftk::kExclusiveInvalid);
            return true;
        default:
            // Unknown controls are reported; any slot change written above is still kept.
            ShowError(mftk::kCommandInvalid);
            break;
    }
    // A slot select stands alone; the NOP after its delta byte ends the unit.
    if (!out.empty()) Put(out, {kExt, 0xDE, 0x00});
    // False when nothing was written, so EncodeEvent puts a NOP in its place.
    return !out.empty();
}
