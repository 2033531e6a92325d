#include "midi/file_loader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/reporters.h"
#include "midi/smf_reader.h"

namespace {

const CodeText kTable[] = {
    {mdld::kInternal, "Internal error occured in MidiFileLoader!"},
    {mdld::kNotMidiFile, "This is not a Midi file!"},
    {mdld::kTooLarge, "Data are too large! MidiFileLoader can not load data!"},
};
constexpr ClassReporter kReporter("MDLD", kTable, "Error occured in MidiFileLoader!");

}  // namespace

void MidiFileLoader::ShowError(std::uint32_t code) {
    kReporter.Show(code);
}

MidiFileLoader::~MidiFileLoader() = default;

void MidiFileLoader::Reset() {
    tune1_.reset();
    tune0_.reset();
    fileLength_ = 0;
    currentFormat_ = -1;
    originalFormat_ = -1;
}

bool MidiFileLoader::Load(const std::string& path) {
    return Load(ReadUserFile(path, static_cast<std::size_t>(kMaxFileLength)));
}

bool MidiFileLoader::Load(const UserFile& file) {
    SmfReading reading = ReadSmf(file, ReadOptions());
    if (!TellSmfReading(file.path, reading)) {
        path_ = file.path;
        Reset();
        return false;
    }
    return Adopt(reading, file.path);
}

SmfReadOptions MidiFileLoader::ReadOptions() {
    SmfReadOptions options;
    options.capacity = kTuneCapacity;
    options.maxBytes = static_cast<std::size_t>(kMaxFileLength);
    return options;
}

bool MidiFileLoader::LoadImage(const std::uint8_t* bytes, std::size_t length,
                               const std::string& path) {
    SmfReading reading =
        ReadSmf(std::span<const std::uint8_t>(bytes, bytes ? length : 0), ReadOptions());
    return Adopt(reading, path);
}

bool MidiFileLoader::Adopt(SmfReading& reading, const std::string& path) {
    path_ = path;
    Reset();
    // The action that loads a file starts the tunes' once-told warnings
    // afresh: the conversions that follow tell each once for this tune.
    MidiF0Data::ShowWarningOnce(0);
    MidiF1Data::ShowWarningOnce(0);
    std::unique_ptr<MidiF1Data> tune = MidiF1Data::FromReading(reading, kTuneCapacity);
    if (!tune) return false;
    // A format-1 file without a master volume gets one, as it is read.
    if (reading.format == 1) tune->EnsureMasterVolume(0);
    return Adopt(std::move(tune), static_cast<int>(reading.fileSize), reading.format);
}

bool MidiFileLoader::Adopt(std::unique_ptr<MidiF1Data> tune, int fileLength, int format) {
    Reset();
    if (!tune) return false;
    tune1_ = std::move(tune);
    fileLength_ = fileLength;
    currentFormat_ = 1;
    originalFormat_ = format;
    return true;
}

namespace {

// The first track name of a track, as the name-joining merge reads it.
std::string FirstTrackName(const MidiTrackData& track) {
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        if (e->IsMeta(meta_type::kTrackName))
            return std::string(e->DataText().substr(0, static_cast<std::size_t>(e->DataLength())));
    }
    return {};
}

// Every track merged into the empty track at once, with the result of the
// name-joining merges from the last track to the first: the events by time,
// lower-numbered tracks first at equal times, the names joined into one at
// the front, one End of Track at the end. false (nothing done) when a track
// is not in length mode, holds a negative delta or the events might not all
// fit, where the merges one by one decide what is kept.
bool MergeJoiningNames(MidiTrackData& merged, const MidiF1Data& song) {
    constexpr std::size_t kLongestName = 127;
    std::vector<MidiTrackData*> tracks;
    long long events = 2;  // the joined name and the End of Track
    for (int i = 0; i < song.TrackCount(); ++i) {
        MidiTrackData* track = song.Track(i);
        if (!track || track->NoteMode() != note_mode::kLength) return false;
        for (int k = 0; k < track->EventCount(); ++k)
            if (track->Event(k)->delta < 0) return false;
        tracks.push_back(track);
        events += track->EventCount();
    }
    if (tracks.empty() || merged.EventCount() != 0 || events > merged.MaxEvents()) return false;
    std::string joined;
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        const std::string name = FirstTrackName(**it);
        if (joined.empty() || name.empty())
            joined += name;
        else
            joined += " / " + name;
        if (joined.size() > kLongestName) joined = "long name";
    }
    merged.MergeTracks(tracks.data(), static_cast<int>(tracks.size()));
    for (int i = 0; i < merged.EventCount(); ++i)
        if (merged.Event(i)->IsMeta(meta_type::kTrackName)) merged.Event(i)->Clear();
    merged.RemoveClearedEvents();
    if (!joined.empty()) merged.InsertMetaTextFirst(meta_type::kTrackName, joined);
    return true;
}

}  // namespace

int MidiFileLoader::ConvertToFormat0(int keepNames) {
    if (!tune1_ || tune1_->noteMode != note_mode::kLength) {
        ShowError(mdld::kInternal);
        return 0;
    }
    tune0_ = std::make_unique<MidiF0Data>(note_mode::kLength, tune1_->division, kTuneCapacity);
    MidiTrackData& merged = *tune0_->Track();
    // Each merge puts the merged-in track first at equal times: from the
    // last track to the first leaves lower-numbered tracks first.
    const bool mergedAtOnce = keepNames && MergeJoiningNames(merged, *tune1_);
    for (int i = tune1_->TrackCount() - 1; i >= 0 && !mergedAtOnce; --i) {
        MidiF1TrackData* track = tune1_->Track(i);
        // Joining the track names is the keep-names merge of a format-1 track.
        merged.MergeTrackEx(*track, keepNames ? 1 : 0);
    }
    tune1_.reset();
    currentFormat_ = 0;
    return 1;
}

int MidiFileLoader::ConvertToFormat1() {
    if (!tune0_ || tune0_->noteMode != note_mode::kLength) {
        ShowError(mdld::kInternal);
        return 0;
    }
    tune1_ = std::make_unique<MidiF1Data>(*tune0_, kTuneCapacity);
    tune0_.reset();
    currentFormat_ = 1;
    return 1;
}
