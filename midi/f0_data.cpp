/*
 * Holds a tune as one MidiTrackData until WriteSmf packs it into a format-0 SMF image in the
 * inherited data block. After that the track is gone and noteMode marks the tune as an image.
 * Constructors build an empty track, copy another tune's track, or read an image through ReadSmf
 * and FromReading, which merges format-1 tracks by way of MidiF1Data. The time, tempo and channel
 * helpers work on the track's relative deltas, and most of them return quietly when no track is
 * left. Errors go to a reporter tagged M0DT, and warnings pass through one shared once-only
 * filter.
 */
#include "midi/f0_data.h"

#include <algorithm>
#include <cstring>

#include "core/reporters.h"
#include "midi/f1_data.h"
#include "midi/smf_reader.h"

namespace {

const CodeText kErrorTable[] = {
    {m0dt::kNotFormat0, "This file is not Format 0!"},
    {m0dt::kCannotOpen, "Can not open the file!"},
    {m0dt::kTrackCount, "The number of track is invalid! in MidiF0Data!"},
    {m0dt::kNotMidiFile, "This is not a MIDI file. Or maybe mac binary is attached to the file!"},
    {m0dt::kInternal, "Internal error occured in MidiF0Data!"},
    {m0dt::kMeasureInvalid, "The number of measure is invalid!"},
    {m0dt::kMusicWrong, "Musical information is wrong!"},
    {m0dt::kStopError, "Error occured during stop process!"},
    {m0dt::kEndOfTrack, "The end of track is invalid!"},
};
constexpr ClassReporter kReporter("M0DT", kErrorTable, "Error occurred in MidiF0Data!");

const CodeText kWarningTable[] = {
    {m0dt::kTimeSignPlace, "拍子記号の位置が異常です。"},
};
constexpr ClassReporter kWarningReporter("M0DT", kWarningTable, "Error occurred in MidiF0Data!");
// One filter serves every tune: a warning shown for one tune is held back for all others until
// ShowWarningOnce(0) is called.
OnceWarning g_warnings(kWarningReporter);

constexpr int kDefaultDivision = 960;
constexpr int kCopyCapacity = 0x60000;

}  // namespace

void MidiF0Data::ShowError(std::uint32_t code) {
    kReporter.Show(code);
}

void MidiF0Data::ShowWarningOnce(std::uint32_t code) {
    if (code == 0) {
        g_warnings.Reset();
        return;
    }
    g_warnings.Show(code);
}

// ---- Construction ----

MidiF0Data::MidiF0Data(int capacity) : MidiF0Data(note_mode::kLength, kDefaultDivision, capacity) {}

MidiF0Data::MidiF0Data(int mode, int division, int capacity) : MidiData(capacity, DeferBlock{}) {
    noteMode = mode;
    this->division = division;
    track_ = std::make_unique<MidiTrackData>(mode, capacity);
}

// A source without a track, as after WriteSmf, gives the copy an empty note-with-length track.
MidiF0Data::MidiF0Data(const MidiF0Data& source) : MidiData(kCopyCapacity, DeferBlock{}) {
    noteMode = source.noteMode;
    division = source.division;
    timeSignatureOverride = source.timeSignatureOverride;
    if (source.track_) {
        track_ = std::make_unique<MidiTrackData>(*source.track_, kCopyCapacity);
    } else {
        track_ = std::make_unique<MidiTrackData>(note_mode::kLength, kCopyCapacity);
    }
}

MidiF0Data::MidiF0Data(const MidiF0Data& source, int start, int end)
    : MidiData(kCopyCapacity, DeferBlock{}) {
    noteMode = source.noteMode;
    division = source.division;
    timeSignatureOverride = source.timeSignatureOverride;
    if (source.track_) {
        track_ = std::make_unique<MidiTrackData>(*source.track_, start, end, kCopyCapacity);
    } else {
        track_ = std::make_unique<MidiTrackData>(note_mode::kLength, kCopyCapacity);
    }
}

MidiF0Data::MidiF0Data(const MidiTrackData& track, int division)
    : MidiData(kCopyCapacity, DeferBlock{}) {
    noteMode = note_mode::kLength;
    this->division = division;
    track_ = std::make_unique<MidiTrackData>(track, kCopyCapacity);
}

MidiF0Data::MidiF0Data(const std::uint8_t* image, int length, int capacity)
    : MidiData(capacity, DeferBlock{}) {
    noteMode = note_mode::kLength;
    SmfReadOptions options;
    options.capacity = capacity_;
    options.maxBytes = static_cast<std::size_t>(capacity_);
    SmfReading reading;
    if (image && length > 0)
        reading = ReadSmf(std::span<const std::uint8_t>(image, static_cast<std::size_t>(length)),
                          options);
    std::unique_ptr<MidiF0Data> song = FromReading(reading, capacity_);
    // An image that cannot be read leaves an empty tune of division 0.
    if (!song) {
        track_ = std::make_unique<MidiTrackData>(note_mode::kLength, capacity_);
        return;
    }
    // The read song hands its track over and is then freed; this tune keeps the note-with-length
    // mode set above.
    division = song->division;
    track_ = song->TakeTrack();
}

MidiF0Data::~MidiF0Data() = default;

std::unique_ptr<MidiF0Data> MidiF0Data::FromReading(SmfReading& reading, int capacity) {
    if (reading.Refused()) return nullptr;
    const int mode = reading.tracks.empty() ? note_mode::kLength : reading.tracks[0].noteMode;
    auto song = std::make_unique<MidiF0Data>(mode, reading.division, capacity);
    // Only a format-0 file with exactly one track moves its events straight in. Every other
    // accepted reading goes through the MidiF1Data merge, including a format-0 file with several
    // tracks or none.
    if (reading.format == 0 && reading.tracks.size() == 1) {
        {
            // The inner scope frees the emptied track before the reading's list is cleared.
            MidiF1TrackData read(std::move(reading.tracks[0]));
            song->Track()->TakeEventsFrom(read);
        }
        reading.tracks.clear();
        return song;
    }
    auto tune = MidiF1Data::FromReading(reading, capacity);
    tune->MergeTracksInto(*song);
    return song;
}

// Release runs first, so the stopper gets a chance to end the copy's play before the member is
// destroyed.
PlayCopySlot::~PlayCopySlot() {
    Release();
}

void PlayCopySlot::Set(std::unique_ptr<MidiF0Data> copy, PlayCopyStopper stopper) {
    copy_ = std::move(copy);
    stopper_ = stopper;
}

// An empty slot counts as released, and without a stopper the copy is freed at once.
bool PlayCopySlot::Release() {
    if (!copy_) return true;
    if (stopper_ && !stopper_(copy_.get())) return false;
    copy_.reset();
    return true;
}

// ---- File form ----

void MidiF0Data::WriteHeader() {
    // Writes 14 bytes: the chunk name, length 6, format 0, one track, and the division in 16 bits,
    // so a division above 65535 keeps only its low bits. Nothing is written when the block cannot
    // grow.
    if (!EnsureBlock(kSmfHeaderSize)) return;
    std::uint8_t* p = Data();
    std::memcpy(p, "MThd", 4);
    WriteBigEndian32(p + 4, 6);
    WriteBigEndian16(p + 8, 0);
    WriteBigEndian16(p + 10, 1);
    WriteBigEndian16(p + 12, static_cast<std::uint16_t>(division));
    position_ = kSmfHeaderSize;
}

int MidiF0Data::WriteSmf() {
    if (noteMode != note_mode::kNoteOnOff || !track_) {
        ShowError(m0dt::kInternal);
        if (!track_) return 0;
    }
    track_->MoveControlEventsFirst();
    track_->MoveSysExFirst();
    track_->OrderNoteOffsFirst();
    const int written = track_->WriteTrackChunk("MTrk");
    if (written < 0) return 0;  // refused, and reported by its cause
    // The image needs the header plus the chunk, so a 100-byte chunk needs 114 bytes of capacity.
    const int size = kSmfHeaderSize + track_->Length();
    if (written == 0 || size > capacity_ || !EnsureBlock(size)) {
        if (written) MidiTrackData::ShowError(mdtk::kCannotAdd);
        // The track is set to note-on/off form, so a failed write leaves the tune in mode 1 as the
        // header states.
        track_->SetNoteMode(note_mode::kNoteOnOff);
        return 0;
    }
    WriteHeader();
    std::memcpy(Data() + kSmfHeaderSize, track_->Data(),
                static_cast<std::size_t>(track_->Length()));
    length_ = size;
    position_ = size;
    // From here the tune is an image only: most track helpers below return early, and the
    // ConvertTo methods report kInternal.
    track_.reset();
    noteMode = note_mode::kImage;
    return 1;
}

// ---- Modes and resolution ----

int MidiF0Data::ConvertToNoteLength() {
    if (noteMode != note_mode::kNoteOnOff || !track_) {
        ShowError(m0dt::kInternal);
        return 0;
    }
    track_->ConvertToNoteLength();
    noteMode = note_mode::kLength;
    return 1;
}

int MidiF0Data::ConvertToNoteOnOff() {
    if (noteMode != note_mode::kLength || !track_) {
        ShowError(m0dt::kInternal);
        return 0;
    }
    track_->ConvertToNoteOnOff();
    noteMode = note_mode::kNoteOnOff;
    return 1;
}

int MidiF0Data::ChangeResolution(int newDivision, int dropEmpty) {
    if (!track_) {
        ShowError(m0dt::kInternal);
        return 0;
    }
    int result = track_->ChangeResolution(division, newDivision, dropEmpty);
    // The division is replaced even when the track reports failure.
    division = newDivision;
    return result;
}

// ---- Measures and time ----

int MidiF0Data::GetTimeSignature(int* code) const {
    // A nonzero override wins over any signature in the track.
    if (timeSignatureOverride != 0) {
        *code = timeSignatureOverride;
        return 1;
    }
    return track_ ? track_->GetTimeSignature(code) : 0;
}

int MeasureTicks(int timeSignature, int division) {
    constexpr int kDefaultMeasure = 384;
    const long long numerator = (timeSignature >> 8) & 0xFF;
    const long long denominator = timeSignature & 0xFF;
    if (timeSignature <= 0 || division <= 0 || numerator == 0 || denominator == 0)
        return kDefaultMeasure;
    // A 6/8 signature (0x0608) at division 480 gives 4 * 6 * 480 / 8 = 1440, and 3/16 at 96 gives
    // 72. The 64-bit product cannot overflow, and results beyond int range fall back to 384.
    const long long ticks = 4 * numerator * division / denominator;
    return ticks > 0 && ticks <= 0x7FFFFFFF ? static_cast<int>(ticks) : kDefaultMeasure;
}

int MidiF0Data::GetTicksPerMeasure() const {
    int code = 0;
    if (!GetTimeSignature(&code)) return MeasureTicks(0, division);
    return MeasureTicks(code, division);
}

// Events before the cut get delta 0, and the first event at or after it loses the rest, so all
// later events move earlier by ticks. For example, deltas 100, 50, 200 cut at 120 become 0, 30,
// 200.
void MidiF0Data::RemoveLeadIn(long long ticks) {
    if (!track_ || ticks <= 0) return;
    long long t = 0;
    for (int i = 0; i < track_->EventCount(); ++i) {
        MidiEvent* e = track_->Event(i);
        t += e->delta;
        if (t < ticks) {
            e->delta = 0;
            continue;
        }
        e->delta = static_cast<int>(t - ticks);
        return;
    }
}

long long MidiF0Data::GetTicksBeforeFirstNote() const {
    if (!track_) return 0;
    long long t = 0;
    for (int i = 0; i < track_->EventCount(); ++i) {
        const MidiEvent* e = track_->Event(i);
        t += e->delta;
        if (e->IsNoteStart()) return t;
    }
    return t;
}

// Measures count from 0, with 4 * division ticks per measure until the first signature. At
// division 480 with a 3/4 signature at tick 2000, measures 0 and 1 have begun before it. So
// measure 1 is 1920, and measure 3 is 2000 + 1 * 1440 = 3440.
long long MidiF0Data::MeasureToTicks(int measure) const {
    if (measure < 0 || !track_) {
        ShowError(m0dt::kMeasureInvalid);
        return 0;
    }
    long long length = 4LL * division;  // ticks of the current measure
    long long start = 0;                // where the current signature began
    long long first = 0;                // its first measure number
    long long t = 0;
    for (int i = 0; i < track_->EventCount(); ++i) {
        const MidiEvent* e = track_->Event(i);
        t += e->delta;
        if (!e->IsMeta(meta_type::kTimeSignature)) continue;
        int numerator = e->value >> 8;
        int denominator = e->value & 0xFF;
        // Signatures with a zero part are ignored. With division 0 all of them are, and every
        // measure maps to 0.
        if (numerator <= 0 || denominator <= 0 || length <= 0) continue;
        // Measures begun under the old signature before this one.
        long long begun = (t - start + length - 1) / length;
        if (first + begun > measure) break;
        first += begun;
        start = t;
        length = 4LL * division * numerator / denominator;
    }
    long long result = start + (measure - first) * length;
    if (result < 0 || result > kMaxVarLen) {
        ShowError(m0dt::kMusicWrong);
        return 0;
    }
    return result;
}

// ---- Tempo placement ----

void MidiF0Data::EnsureInitialTempo(int microseconds) {
    if (!track_) return;
    MidiTrackData& tr = *track_;
    int lastNote = -1;
    bool noteSeen = false;
    // The scan stops at the first time step after the first note, so only events up to the first
    // group of simultaneous notes are searched for a tempo.
    for (int i = 0; i < tr.EventCount(); ++i) {
        const MidiEvent* e = tr.Event(i);
        if (noteSeen && e->delta != 0) break;
        if (e->IsMeta(meta_type::kTempo)) {
            MoveTemposFirst();
            return;
        }
        if (e->IsNoteStart()) {
            noteSeen = true;
            lastNote = i;
        }
    }
    auto tempo = std::make_unique<MidiEvent>(0);
    tempo->SetTempo(microseconds);
    // No note start was found, so the whole track was scanned and holds no tempo; the new tempo
    // goes first at time 0.
    if (lastNote < 0) {
        tr.InsertEvent(0, 2, std::move(tempo));
    } else {
        // The tempo takes the note's place in time; the note follows at once.
        tempo->delta = tr.Event(lastNote)->delta;
        if (tr.InsertEvent(lastNote, 2, std::move(tempo)) >= 0) tr.Event(lastNote + 1)->delta = 0;
    }
    MoveTemposFirst();
}

void MidiF0Data::MoveTemposFirst() {
    if (!track_) return;
    MidiTrackData& tr = *track_;
    int runStart = 0;
    for (int i = 0; i < tr.EventCount(); ++i) {
        MidiEvent* e = tr.Event(i);
        // runStart marks the first event of the current run of same-time events; each later tempo
        // in the run is swapped into that slot.
        if (e->delta != 0) runStart = i;
        if (!e->IsMeta(meta_type::kTempo) || i == runStart) continue;
        MidiEvent* displaced = tr.Event(runStart);
        bool earlierTempo = displaced->IsMeta(meta_type::kTempo);
        tr.SwapEvents(runStart, i);
        // When the slot already held a tempo, the earlier one is cleared, so only the run's last
        // tempo stays.
        if (earlierTempo) tr.Event(i)->Clear();
    }
    tr.RemoveClearedEvents();
}

void MidiF0Data::RemoveTempos(int from, int to) {
    if (!track_) return;
    if (to < 0) to = track_->EventCount() - 1;
    // The range is inclusive and clamped to the track; walking down keeps deletions from shifting
    // events not yet visited.
    for (int i = std::min(to, track_->EventCount() - 1); i >= std::max(from, 0); --i) {
        if (track_->Event(i)->IsMeta(meta_type::kTempo)) track_->DeleteEvent(i);
    }
}

int MidiF0Data::FindFirstNoteGroupEnd() const {
    if (!track_) return -1;
    int i = 0;
    while (i < track_->EventCount() && !track_->Event(i)->IsNoteStart())
        ++i;
    while (i + 1 < track_->EventCount() && track_->Event(i + 1)->delta == 0)
        ++i;
    // With no note start this is the last event, and -1 on an empty track.
    return i < track_->EventCount() ? i : track_->EventCount() - 1;
}

void MidiF0Data::RemoveLeadingTempos() {
    if (!track_) return;
    int end = FindFirstNoteGroupEnd();
    int last = -1;
    for (int i = 0; i <= end; ++i) {
        if (track_->Event(i)->IsMeta(meta_type::kTempo)) last = i;
    }
    // Only the last tempo up to the end of the first note group stays; earlier ones are deleted.
    if (last > 0) RemoveTempos(0, last - 1);
}

// ---- Channels ----

void MidiF0Data::DeleteChannelEvents(int channel) {
    if (track_) track_->DeleteChannelEvents(channel);
}

void MidiF0Data::CountChannelEvents(int counts[16]) const {
    std::fill(counts, counts + 16, 0);
    if (!track_) return;
    for (int i = 0; i < track_->EventCount(); ++i) {
        int ch = track_->Event(i)->channel;
        if (ch >= 0 && ch < 16) ++counts[ch];
    }
}

int MidiF0Data::FindLeastUsedChannel(const int* excluded, int n) const {
    int counts[16];
    CountChannelEvents(counts);
    int best = -1;
    for (int ch = 0; ch < 16; ++ch) {
        if (track_ && track_->IsDrumChannel(ch)) continue;
        bool skip = false;
        for (int k = 0; k < n && excluded; ++k)
            skip = skip || excluded[k] == ch;
        if (skip) continue;
        // Drum channels and excluded ones are skipped. Ties go to the lowest channel number, and
        // -1 means no channel is left.
        if (best < 0 || counts[ch] < counts[best]) best = ch;
    }
    return best;
}

int MidiF0Data::UsesChannel(int channel) const {
    if (!track_) return 0;
    for (int i = 0; i < track_->EventCount(); ++i) {
        const MidiEvent* e = track_->Event(i);
        if (e->channel == channel && !e->IsSysEx()) return 1;
    }
    return 0;
}

void MidiF0Data::SimplifyDrumNotes() {
    if (track_) track_->UnifyDrumNotes();
}
