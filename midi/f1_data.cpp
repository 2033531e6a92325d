/*
 * Builds, reads, writes and saves a tune of several tracks as a format-1 Standard MIDI File. A
 * tune comes from copies of tracks, from a format-0 song split by channel, or from an image read
 * by ReadSmf into an SmfReading, whose tracks FromReading and Adopt move in. Writing needs
 * note-on/off mode: WriteSmf builds every track chunk, checks the total against the capacity, then
 * copies header and chunks into the image and drops the tracks. SaveFile converts to that mode and
 * back around the write. Errors go through a code table; warnings are shown once each until reset.
 */
#include "midi/f1_data.h"

#include <cstring>
#include <utility>

#include "core/read_log.h"
#include "core/reporters.h"
#include "midi/smf_reader.h"

namespace {

// Texts of the errors MidiF1Data shows, found by code through kReporter; the codes are those of
// the m1dt constants in the header.
const CodeText kErrorTable[] = {
    {0x03000001, "The number of Track is too many!"},
    {0x03000002, "This file is not format 1 of midi."},
    {0x03000003, "Internal error has been occured in MidiF1Data!"},
    {0x03000004, "This is not Midi file!"},
    {0x03000005, "Can not open file!"},
    {0x03000006, "There are more than two master volume!"},
    {0x03000007,
     "Program change is set to drum.(SysEx has been found that use channel other than 10.)"},
    {0x03000008, "Time Sing error!"},
    {0x03000009, "Too many tempo data have been found!"},
    {0x0300000A, "There are more than two SysExTrack!"},
    {0x0300000B, "There are more than two system channel!"},
    {0x0300000C, "Duplicate Channel has been found!"},
    {0x03000011,
     "Try to divide track with more than two program change. There is no spare channel!"},
    {0x03000012, "No drum track has been found!"},
    {0x03000015, "There is a treck that has no program change. 0 has been set!"},
    {0x03000016, "There is no master volume! 127 has been set!"},
    {0x03000017, "More than two pitch bend sensitivity were set to one track"},
    {0x03000018, "There is a track where pitch bend sensitivity is zero!"},
    {0x03000019, "Data is too large!"},
    {0x0300001A, "The Number of channels is invalid!"},
    {0x0300001B, "Begin point is invalid!"},
    {0x0300001C,
     "Too many tempo data have been found! The song is written at one tempo, its notes moved to "
     "their times."},
    {0x0300001D, "System exclusive is invalid!"},
    {0x0300001E, "Channel is invalid!"},
    {0x03000020, "Program change is invalid!"},
    {0x03000021, "Internal data is invalid!"},
};
constexpr ClassReporter kReporter("M1DT", kErrorTable, "MidiF1Data Error!");

}  // namespace

// Makes the reporter's words reachable outside the anonymous namespace, under the same tag and
// table.
const ReporterWords kTuneReadErrorWords = ClassReporterWords<kReporter>();

namespace {

// Warnings go through their own reporter, so that g_warnings can show each one at most once.
const CodeText kWarningTable[] = {
    {0x0300000D, "Location of Time sign is invalid!"},
    {0x0300000E, "There are no more channels for mapping!"},
    {0x0300000F, "Can not merge drum tracks that have different program chagne!"},
    {0x03000010, "Can not merge tracks that have different program chagne!"},
    {0x03000013, "There is the same channel already!"},
    {0x03000014, "Error occured in conversion of note to pitchbend!"},
};
constexpr ClassReporter kWarningReporter("M1DT", kWarningTable, "MidiF1Data Error!");
// Remembers which warnings were already shown; ShowWarningOnce(0) forgets them.
OnceWarning g_warnings(kWarningReporter);

}  // namespace

void ShowSmfTooLarge() {
    MidiF1Data::ShowError(m1dt::kDataTooLarge);
}

void MidiF1Data::ShowError(std::uint32_t code) {
    kReporter.Show(code);
}

void MidiF1Data::ShowWarningOnce(std::uint32_t code) {
    // Code 0 is never shown: it only resets the once-only memory.
    if (code == 0) {
        g_warnings.Reset();
        return;
    }
    g_warnings.Show(code);
}

// ---- Construction ----

MidiF1Data::MidiF1Data(const MidiF1TrackData* const* tracks, int count, int division, int capacity)
    : MidiF1Data(division, capacity) {
    // A null array or a null entry is skipped. Each copy gets the tune's capacity, and AddTrack
    // refuses copies past kMaxTracks.
    for (int i = 0; i < count && tracks; ++i) {
        if (tracks[i]) AddTrack(std::make_unique<MidiF1TrackData>(*tracks[i], capacity));
    }
}

MidiF1Data::MidiF1Data(int division, int capacity) : MidiData(capacity, DeferBlock{}) {
    this->division = division;
    noteMode = note_mode::kLength;
}

MidiF1Data::MidiF1Data(const MidiF0Data& song, int capacity) : MidiF1Data(song.division, capacity) {
    SplitFromF0(song);
}

MidiF1Data::MidiF1Data(MidiF0Data&& song, int capacity) : MidiF1Data(song.division, capacity) {
    SplitFromF0(std::move(song));
}

MidiF1Data::MidiF1Data(const std::uint8_t* image, int length, int capacity)
    : MidiData(capacity, DeferBlock{}) {
    ReadImage(length, image);
}

// The mode is set before Adopt, so a refused reading (null) leaves an empty tune in length mode.
MidiF1Data::MidiF1Data(SmfReading& reading, int capacity) : MidiData(capacity, DeferBlock{}) {
    noteMode = note_mode::kLength;
    Adopt(FromReading(reading, capacity_));
}

MidiF1Data::~MidiF1Data() = default;

std::unique_ptr<MidiF1Data> MidiF1Data::FromReading(SmfReading& reading, int capacity) {
    if (reading.Refused()) return nullptr;
    // An empty reading counts as length mode; otherwise the first track's mode stands for all of
    // them.
    const int mode = reading.tracks.empty() ? note_mode::kLength : reading.tracks[0].noteMode;
    auto tune = std::make_unique<MidiF1Data>(reading.division, capacity);
    // Only a format-0 reading of exactly one track in length mode is split by channel; any other
    // reading, a format-0 one in note-on/off mode included, keeps its tracks as read.
    if (reading.format == 0 && reading.tracks.size() == 1 && mode == note_mode::kLength) {
        // A format-0 song is split by channel.
        {
            MidiF1TrackData song(std::move(reading.tracks[0]));
            tune->SplitFromTrack(song, reading.division);
        }
        reading.tracks.clear();
        return tune;
    }
    tune->noteMode = mode;
    for (SmfTrack& track : reading.tracks)
        tune->AddTrack(std::make_unique<MidiF1TrackData>(std::move(track)));
    reading.tracks.clear();
    return tune;
}

// Tracks are dropped first; a null tune leaves none and keeps the current division and mode.
void MidiF1Data::Adopt(std::unique_ptr<MidiF1Data> tune) {
    DeleteAllTracks();
    if (!tune) return;
    division = tune->division;
    noteMode = tune->noteMode;
    tracks_ = std::move(tune->tracks_);
}

void MidiF1Data::ReadImage(int length, const std::uint8_t* image) {
    noteMode = note_mode::kLength;
    if (!image || length <= 0) return;
    ReadTracksOf(std::span<const std::uint8_t>(image, static_cast<std::size_t>(length)),
                 note_mode::kLength);
}

// The reading is bounded by the tune's capacity. It returns 0 when refused, and Adopt of the null
// result then leaves no tracks.
int MidiF1Data::ReadTracksOf(std::span<const std::uint8_t> image, int mode) {
    SmfReadOptions options;
    options.capacity = capacity_;
    options.maxBytes = static_cast<std::size_t>(capacity_);
    options.notesWithLength = mode == note_mode::kLength;
    SmfReading reading = ReadSmf(image, options);
    noteMode = mode;
    Adopt(FromReading(reading, capacity_));
    return reading.Refused() ? 0 : 1;
}

// ---- File form ----

void MidiF1Data::WriteHeader() {
    // Writes MThd, a header length of 6, format 1, the track count and the division; WriteSmf has
    // already checked that the count fits 16 bits.
    if (!EnsureBlock(kSmfHeaderSize)) return;
    std::uint8_t* p = Data();
    std::memcpy(p, "MThd", 4);
    WriteBigEndian32(p + 4, 6);
    WriteBigEndian16(p + 8, 1);
    WriteBigEndian16(p + 10, static_cast<std::uint16_t>(TrackCount()));
    WriteBigEndian16(p + 12, static_cast<std::uint16_t>(division));
    length_ = kSmfHeaderSize;
    position_ = kSmfHeaderSize;
}

// Marks every track and the tune as note-on/off again, the mode WriteSmf requires, after chunk
// writing failed part way.
void MidiF1Data::KeepTracksAfterFailedWrite() {
    for (auto& t : tracks_)
        t->SetNoteMode(note_mode::kNoteOnOff);
    noteMode = note_mode::kNoteOnOff;
}

int MidiF1Data::WriteSmf() {
    if (noteMode != note_mode::kNoteOnOff) {
        ShowError(m1dt::kInternal);
        return 0;
    }
    // Every chunk is built first; the image is written only when all fit.
    long long size = kSmfHeaderSize;
    for (auto& t : tracks_) {
        const int written = t->WriteTrackChunk("MTrk");
        // Below 0 the track refused and reported the cause itself; 0 means its chunk did not fit,
        // reported below as too large.
        if (written < 0) {
            // Refused, and reported by its cause.
            KeepTracksAfterFailedWrite();
            return 0;
        }
        if (written == 0) {
            size = -1;
            break;
        }
        size += t->Length();
    }
    // Because size is checked against capacity_ first, the cast to int for EnsureBlock cannot
    // overflow; e.g. a capacity of 65536 with chunks totalling 70000 bytes fails here and nothing
    // is copied.
    if (size < 0 || size > capacity_ || TrackCount() > 0xFFFF ||
        !EnsureBlock(static_cast<int>(size))) {
        ShowError(m1dt::kDataTooLarge);
        KeepTracksAfterFailedWrite();
        return 0;
    }
    // WriteHeader leaves length_ at the header size, so each chunk is appended right after it.
    WriteHeader();
    for (auto& t : tracks_) {
        std::memcpy(Data() + length_, t->Data(), static_cast<std::size_t>(t->Length()));
        length_ += t->Length();
    }
    position_ = length_;
    // After a successful write the tune holds only the image, in image mode.
    DeleteAllTracks();
    noteMode = note_mode::kImage;
    return 1;
}

int MidiF1Data::SaveFile(const std::string& path, platform::Flush flush) {
    switch (noteMode) {
        case note_mode::kImage:
            // In image mode the image is saved as it stands.
            return MusicData::SaveFile(path, flush);
        case note_mode::kNoteOnOff: {
            if (!WriteSmf()) return 0;
            int saved = MusicData::SaveFile(path, flush);
            // The tune goes on from what was written, read back as it stands.
            if (ReadTracksOf(std::span<const std::uint8_t>(Data(), static_cast<std::size_t>(length_)),
                             note_mode::kNoteOnOff))
                return saved;
            return 0;
        }
        case note_mode::kLength: {
            // The recursive call takes the note-on/off branch; conversion results are not checked,
            // and the tune ends in length mode again.
            ConvertToNoteOnOff();
            int saved = SaveFile(path, flush);
            ConvertToNoteLength();
            return saved;
        }
        default:
            ShowError(m1dt::kInternal);
            return 0;
    }
}

int MidiF1Data::ConvertToNoteOnOff() {
    // Each conversion requires the opposite mode and is otherwise an internal error that changes
    // nothing.
    if (noteMode != note_mode::kLength) {
        ShowError(m1dt::kInternal);
        return 0;
    }
    for (auto& t : tracks_)
        t->ConvertToNoteOnOff();
    noteMode = note_mode::kNoteOnOff;
    return 1;
}

int MidiF1Data::ConvertToNoteLength() {
    if (noteMode != note_mode::kNoteOnOff) {
        ShowError(m1dt::kInternal);
        return 0;
    }
    for (auto& t : tracks_)
        t->ConvertToNoteLength();
    noteMode = note_mode::kLength;
    return 1;
}

// ---- Track list ----

void MidiF1Data::AddTrack(std::unique_ptr<MidiF1TrackData> track) {
    if (!track) return;
    // A track refused here is destroyed with its unique_ptr when the call returns.
    if (TrackCount() >= kMaxTracks) {
        ShowError(m1dt::kTooManyTracks);
        return;
    }
    tracks_.push_back(std::move(track));
}

MidiF1TrackData* MidiF1Data::AddEmptyTrack(int capacity) {
    AddTrack(std::make_unique<MidiF1TrackData>(note_mode::kLength, capacity));
    return tracks_.empty() ? nullptr : tracks_.back().get();
}

void MidiF1Data::DeleteTrack(int index) {
    if (index < 0 || index >= TrackCount()) {
        ShowError(m1dt::kInternal);
        return;
    }
    tracks_.erase(tracks_.begin() + index);
}

void MidiF1Data::DeleteAllTracks() {
    tracks_.clear();
}

void MidiF1Data::DeleteChannelTracks(int channel) {
    // Walks backwards so a deletion never shifts a track still to be visited; unlike
    // DeleteTracksOfChannel it keeps tracks holding only meta events.
    for (int i = TrackCount() - 1; i >= 0; --i) {
        if (Track(i)->GetFirstChannel() == channel && !Track(i)->IsMetaOnly()) DeleteTrack(i);
    }
}

void MidiF1Data::DeleteTracksOfChannel(int channel) {
    for (int i = TrackCount() - 1; i >= 0; --i) {
        if (Track(i)->GetFirstChannel() == channel) DeleteTrack(i);
    }
}

int ConvertSmfFormat(std::uint8_t* image, int* size, int target, int capacity) {
    // Only formats 0 and 1 are targets; an image already in the target format is left untouched
    // and counts as success.
    if (target != 0 && target != 1) {
        ShowMidiDataError(mddt::kFormatError);
        return 0;
    }
    if (!image || !size || *size <= 0) return 0;
    if (MidiData::GetSmfFormat(image, *size) == target) return 1;
    const MidiData* written = nullptr;
    std::unique_ptr<MidiF0Data> song;
    std::unique_ptr<MidiF1Data> tune;
    // To format 1 the image is read as a format-0 song and split by channel; to format 0 it is
    // read as format 1, given a master volume with warning, and its tracks are moved into one
    // song.
    if (target == 1) {
        MidiF0Data source(image, *size, kMusicDataCapacity);
        tune = std::make_unique<MidiF1Data>(source, kMusicDataCapacity);
        tune->ConvertToNoteOnOff();
        if (!tune->WriteSmf()) return 0;
        written = tune.get();
    } else {
        MidiF1Data source(image, *size, kMusicDataCapacity);
        source.EnsureMasterVolume(1);
        song = std::make_unique<MidiF0Data>(kMusicDataCapacity);
        source.MoveTracksInto(*song);
        song->ConvertToNoteOnOff();
        if (!song->WriteSmf()) return 0;
        written = song.get();
    }
    // The intermediate tunes use kMusicDataCapacity, so the result is checked against the caller's
    // buffer before it overwrites the image; on failure the image and size are unchanged.
    if (written->Length() > capacity) {
        ShowSmfTooLarge();
        return 0;
    }
    std::memcpy(image, written->Data(), static_cast<std::size_t>(written->Length()));
    *size = written->Length();
    return 1;
}
