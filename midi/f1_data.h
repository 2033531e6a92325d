// MidiF1Data: a tune of several tracks, read from and written to format-1
// Standard MIDI Files, with the whole-tune operations of the converters and
// the tune analysis (splitting by channel, merging, channel fitting).
//
// f1_data.cpp holds building, the file form and the track list;
// f1_tune_ops.cpp the operations over every track, queries, splitting and
// merging; f1_merge.cpp channel fitting and the merges it uses.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/f0_data.h"
#include "midi/f1_track_data.h"
#include "midi/music_data.h"
#include "midi/smf_reader.h"

// Failures of MidiF1Data, tag "M1DT".
namespace m1dt {
constexpr std::uint32_t kGeneral = 0x00000000;
constexpr std::uint32_t kTooManyTracks = kSmfTooManyTracks;
constexpr std::uint32_t kNotFormat1 = 0x03000002;
constexpr std::uint32_t kInternal = 0x03000003;
constexpr std::uint32_t kNotMidiFile = 0x03000004;
constexpr std::uint32_t kCannotOpen = 0x03000005;
constexpr std::uint32_t kSeveralMasterVolumes = 0x03000006;
constexpr std::uint32_t kDrumProgram = 0x03000007;
constexpr std::uint32_t kTooManyTempos = 0x03000009;
constexpr std::uint32_t kDifferentDrumPrograms = 0x0300000F;
constexpr std::uint32_t kNoDrumTrack = 0x03000012;
constexpr std::uint32_t kNoProgram = 0x03000015;
constexpr std::uint32_t kNoMasterVolume = 0x03000016;
constexpr std::uint32_t kDataTooLarge = 0x03000019;
constexpr std::uint32_t kChannelCount = 0x0300001A;
constexpr std::uint32_t kBeginInvalid = 0x0300001B;
constexpr std::uint32_t kTemposFlattened = 0x0300001C;
}  // namespace m1dt

class MidiF1Data : public MidiData {
public:
    // Tracks a tune holds at most, and what a file announcing too many gets.
    static constexpr int kMaxTracks = 65;
    static constexpr int kTrackLimit = kSmfTrackLimit;
    static constexpr int kTracksOfTooMany = kSmfTracksOfTooMany;
    static constexpr int kMaxTempos = 512;

    // Copies of the given tracks, mode 2.
    MidiF1Data(const MidiF1TrackData* const* tracks, int count, int division,
               int capacity = kMusicDataCapacity);
    // No tracks, mode 2.
    explicit MidiF1Data(int division, int capacity = kMusicDataCapacity);
    // A mode-2 format-0 tune split by channel.
    explicit MidiF1Data(const MidiF0Data& song, int capacity = kMusicDataCapacity);
    // The same, taking the song's events instead of copying them (the song
    // is left without events).
    MidiF1Data(MidiF0Data&& song, int capacity);
    // Reads an SMF image of format 1 or 0 (split by channel) as notes with
    // length, quietly: the tune is left empty when the image cannot be read.
    // The program's own images are read so; a user's file goes through
    // ReadSmf, whose findings its road tells.
    MidiF1Data(const std::uint8_t* image, int length, int capacity = kMusicDataCapacity);
    // The tune of a reading (whose road has told its findings); the tracks
    // are taken out of it. No tracks when it was refused.
    MidiF1Data(SmfReading& reading, int capacity);
    ~MidiF1Data();
    // The reading as a format-1 tune of the capacity (a format-0 song in
    // notes with length split by channel); the tracks are taken out of the
    // reading. Null when it was refused.
    static std::unique_ptr<MidiF1Data> FromReading(SmfReading& reading, int capacity);

    int TrackCount() const { return static_cast<int>(tracks_.size()); }
    MidiF1TrackData* Track(int index) const {
        return index >= 0 && index < TrackCount() ? tracks_[static_cast<std::size_t>(index)].get()
                                                  : nullptr;
    }

    // ---- File form ----
    void WriteHeader();
    // Mode 1 -> 0: header and every chunk into the image; the tracks are
    // deleted. 0 ("Data is too large!", tracks kept in mode 1) when the tune
    // does not fit.
    int WriteSmf();
    // Writes the tune as a file in any mode; nothing is written when the
    // image cannot be built. 1 when saved.
    int SaveFile(const std::string& path, platform::Flush flush = platform::Flush::kToDisk);
    int ConvertToNoteOnOff();
    int ConvertToNoteLength();

    // ---- Track list ----
    void AddTrack(std::unique_ptr<MidiF1TrackData> track);
    void AddTrack(MidiF1TrackData* track) { AddTrack(std::unique_ptr<MidiF1TrackData>(track)); }
    MidiF1TrackData* AddEmptyTrack(int capacity = kMusicDataCapacity);
    void DeleteTrack(int index);
    void DeleteAllTracks();
    void DeleteChannelTracks(int channel);
    void DeleteTracksOfChannel(int channel);

    // ---- Operations on every track ----
    int FixInvalidNotes();
    void FixDuplicateNotes(int closeFirst);
    void ChangeResolution(int newDivision);
    void ScaleNoteLengths(int percent);
    void InsertTime(long long time, int ticks);
    void DeleteTimeRange(long long begin, long long end);
    void FoldExpressionIntoVolume();
    void RemoveRedundantControllers(const int* excluded, int n);
    void RemoveRepeatedVolumes();
    void RemoveRedundantPrograms();
    void RemoveRedundantPitchBends();
    void RemoveRedundantPans();
    void FoldFineTuneIntoPitchBend();
    void ApplyPitchBendToNotes();
    void TrimDrumNoteOverlaps();

    // ---- Queries and single edits ----
    int CountUsedChannels(int* secondPort) const;
    int HaveSameProgram(int a, int b) const;
    int HasNotesOnChannel(int channel) const;
    int GetMetaText(int type, std::string& out) const;
    int GetTimeSignature(int* code) const;
    int GetMasterVolume() const;
    void SetMasterVolume(int volume);
    void EnsureMasterVolume(int warn);
    // (absolute time, tempo) pairs, at most kMaxTempos; their number. A
    // song of more tells that the ones past the limit are left out.
    int CollectTempos(std::vector<std::pair<long long, int>>& pairs) const;
    // A song of more tempos than kMaxTempos keeps its timing under one
    // tempo, its mean: every event moves to the tick nearest its time, the
    // tempos go, and the user is told so. false (nothing changed, nothing
    // said) for kMaxTempos or fewer.
    bool FlattenTempos();
    int IsDrumTrack(int index) const;
    void InsertMetaTextAtTime(long long time, int type, std::string_view text);
    // Each track's first name into the slot of its first channel (16 for
    // none), removed from the track; and put back.
    void TakeTrackNames(std::string slots[17]);
    void RestoreTrackNames(const std::string slots[17]);
    // Moves every track named like the one at index to the channel.
    void RemapChannel(int index, int channel);
    void KeepSingleTrackName();
    void MoveGmSystemOnFirst();
    int DeleteMetaEvents(int type, int all);
    // Moves the drum tracks' keys into the drum range; what it finds (keys
    // moved, a drum program) is logged once per kind rather than shown, for
    // a caller that tells it only if its result is kept.
    void LimitDrumRange(ReadLog& found);

    // ---- Splitting and merging ----
    void SplitFromF0(const MidiF0Data& song);
    // SplitFromF0 that moves the song's events into the tracks.
    void SplitFromF0(MidiF0Data&& song);
    // The same for the events of a format-0 song's one track (notes with
    // length), at the division; the track is left without events.
    void SplitFromTrack(MidiTrackData& track, int division);
    void RebuildFromF0(const MidiF0Data& song) { SplitFromF0(song); }
    int MergeTracksInto(MidiF0Data& song) const;
    // MergeTracksInto that moves the events into the song: the tracks are
    // left without events.
    int MoveTracksInto(MidiF0Data& song);
    int MergeInto(MidiF0Data& song) const { return MergeTracksInto(song); }
    // Tracks filed by first channel: exactly 16 tracks, track n for channel n.
    void MergeByChannel();
    // Merges the listed tracks (ascending) into the first, on its channel.
    void MergeTracks(int count, const int* indices, int fix);
    void ThinVoices(int limit);
    // Gives every track a channel of its own where one is free.
    void AssignChannels();
    // Tracks in one group of eight programs merged onto the busiest one.
    void MergeTracksByProgram();
    void MergeDrumTracks();
    void MergeTracksByInstrument(int n, const int* excludedChannels);
    void MergeSameInstrumentTracks() { MergeTracksByInstrument(0, nullptr); }
    // Merges until the tune fits 16 channels, then assigns them.
    void FitTo16Channels();
    // The distinct instrument names of the tracks, in track order.
    int CollectInstrumentNames(std::vector<std::string>& names) const;
    // Removes the first ticks of one track: its notes there are deleted.
    void TrimTrackStart(int index, long long ticks);
    // Keeps the events of one track up to the first reaching time.
    void TruncateTrack(int index, long long time);

    // ---- Reporting ----
    static void ShowError(std::uint32_t code);
    // Each warning at most once until called with 0 (a file's loading does,
    // as it builds the tune: MidiFileLoader).
    static void ShowWarningOnce(std::uint32_t code);

private:
    // The merge of MergeTracksInto and MoveTracksInto; with take the tracks
    // (owned through pointers) give up their events.
    int MergeOrMoveInto(MidiF0Data& song, bool take) const;
    void ReadImage(int length, const std::uint8_t* image);
    // Replaces the tracks by those of the image, read in the mode (1 or 2).
    // 0 (no tracks) when the image cannot be read.
    int ReadTracksOf(std::span<const std::uint8_t> image, int mode);
    // Takes the tracks, division and mode of the tune (none when null).
    void Adopt(std::unique_ptr<MidiF1Data> tune);
    // Each track's master volume, and the reports on them (several in one
    // track, several tracks with one); the volume of the last, or -1.
    std::vector<MasterVolumeFind> FindMasterVolumes() const;
    static int ReportMasterVolumes(std::span<const MasterVolumeFind> finds);
    // EnsureMasterVolume on the tracks' findings.
    void EnsureMasterVolume(std::span<const MasterVolumeFind> finds, int warn);
    bool StartSplit(const MidiF0Data& song);
    void SplitEvents(std::span<MidiEvent* const> events);
    void SplitEvents(MidiTrackData& source);
    // The split's step for an End of Track at time now: it ends every track
    // there, and belongs to none of them (-1).
    int EndSplitTracksAt(long long now, long long* last);
    // Restores the tracks' note-on/off form after a write that failed.
    void KeepTracksAfterFailedWrite();

    std::vector<std::unique_ptr<MidiF1TrackData>> tracks_;
};

// Rewrites an SMF image in place as format target (0 or 1), through the tune
// classes; the new image must fit capacity, the size of the caller's buffer.
// 1 when the image holds the target format afterwards.
int ConvertSmfFormat(std::uint8_t* image, int* size, int target, int capacity);
