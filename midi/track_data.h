// MidiTrackData: one track of a tune: its events (MidiTrackEvents, the array
// with its primitives and queries) in one of the note modes, plus the byte
// image of its "MTrk" chunk when it is read from or written to a file.
//
// The operations are split by family over several source files:
// track_data.cpp (building, array primitives, reporting), track_append.cpp,
// track_query.cpp, track_convert.cpp (note modes, resolution, duplicates,
// voices), track_edit.cpp (channels, deletions, time spans), track_merge.cpp,
// track_quantize.cpp and track_drum.cpp. The chunk reader and writer live in
// track_smf.cpp.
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
#include "midi/track_events.h"

struct SmfTrack;

// The words of the track reader's own findings (the error texts, and its
// warnings, each told once until the once-flags are cleared).
extern const ReporterWords kTrackReadErrorWords;
extern const ReporterWords kTrackReadWarningWords;

// Failures of MidiTrackData, tag "MDTK".
namespace mdtk {
constexpr std::uint32_t kInternal = 0x0D000001;
constexpr std::uint32_t kUndefinedEvent = 0x0D000002;
constexpr std::uint32_t kWrongChannel = 0x0D000003;
constexpr std::uint32_t kWrongTempo = 0x0D000005;
constexpr std::uint32_t kLargeData = 0x0D000006;
constexpr std::uint32_t kNotMidiFile = 0x0D000007;
constexpr std::uint32_t kDrumRange = 0x0D000008;
constexpr std::uint32_t kSeveralVolumes = 0x0D000009;
constexpr std::uint32_t kSeveralPans = 0x0D00000A;
constexpr std::uint32_t kLargeEvent = 0x0D00000B;
constexpr std::uint32_t kWrongProgram = 0x0D00000C;
constexpr std::uint32_t kThinningFailed = 0x0D00000F;
constexpr std::uint32_t kInvalidParameter = 0x0D000010;
constexpr std::uint32_t kSeveralMasterVolumes = 0x0D000011;
constexpr std::uint32_t kWrongNote = 0x0D000014;
constexpr std::uint32_t kWrongTempoData = 0x0D000015;
constexpr std::uint32_t kPolyPressure = 0x0D000016;
constexpr std::uint32_t kNoteRepaired = 0x0D000017;
constexpr std::uint32_t kInvalidMusic = 0x0D000019;
constexpr std::uint32_t kCannotAdd = 0x0D00001A;
constexpr std::uint32_t kTrackError = 0x0D000026;
constexpr std::uint32_t kTimeSignError = 0x0D000027;
constexpr std::uint32_t kAddingData = 0x0D000028;
constexpr std::uint32_t kReducingVoice = 0x0D00002A;
constexpr std::uint32_t kDataInvalid = 0x0D000025;
}  // namespace mdtk

// Which notes sound: one flag per channel and key.
struct SoundingTable {
    std::uint8_t on[16][128] = {};

    static bool Valid(int channel, int key) {
        return channel >= 0 && channel < 16 && key >= 0 && key < 128;
    }
};

class MidiTrackData : public MidiTrackEvents {
public:
    // Room for capacity / 3 events; the array grows as needed up to that.
    explicit MidiTrackData(int capacity = kMusicDataCapacity);
    MidiTrackData(int mode, int capacity);
    // Deep copy of a track in mode 2 (another mode is reported; empty copy).
    MidiTrackData(const MidiTrackData& source, int capacity);
    // A copy of the span [start, end) of the source, times counted from start.
    MidiTrackData(const MidiTrackData& source, int start, int end, int capacity);
    // The track a chunk was read into (ReadTrackChunk): its events, note
    // mode and chunk bytes are taken over, and its capacity becomes this
    // track's.
    explicit MidiTrackData(SmfTrack&& read);

    // ---- Appenders (return the new event, or null when it was refused) ----
    MidiEvent* AddNote(int channel, int delta, int note, int velocity, int length);
    MidiEvent* AddProgramChange(int channel, int program);
    MidiEvent* AddControlChange(int channel, int controller, int value);
    void AddBankProgram(int channel, int msb, int lsb, int program);
    void AddBankMsbProgram(int channel, int msb, int program);
    MidiEvent* AppendTempo(int microseconds);
    MidiEvent* AppendTempoMeta(int microseconds);
    MidiEvent* InsertTempo(int index, int microseconds);
    MidiEvent* AppendTimeSignature(int numerator, int power);
    MidiEvent* AppendKeySignature(int delta, int key, int minor);
    MidiEvent* AppendEndOfTrackAt(int delta);
    MidiEvent* AppendEndOfTrack() { return AppendEndOfTrackAt(0); }
    MidiEvent* AppendMetaEvent(int delta, int type, const std::uint8_t* bytes, int n);
    MidiEvent* AppendMarker(int delta, std::string_view text);
    MidiEvent* InsertMetaTextFirst(int type, std::string_view text);
    MidiEvent* InsertMetaText(int type, std::string_view text);
    MidiEvent* InsertMetaTextAtTime(long long time, int type, std::string_view text);
    void AppendPitchBendRange(int delta, int channel, int semitones);
    MidiEvent* InsertMasterVolume(int volume, int index);
    MidiEvent* AppendGmSystemOn();
    MidiEvent* AppendGsReset();
    MidiEvent* AppendXgSystemOn();
    MidiEvent* AppendXgDisplayText(int delta, std::string_view text);
    MidiEvent* AppendGsDisplayText(int delta, std::string_view text);

    // ---- Queries through the note-on/off form ----
    int GetMaxPolyphony() const;
    int HasOverlappingNotes() const;
    // Notes sounding in the table.
    static int CountSoundingNotes(const SoundingTable& table);

    // ---- Mode conversions ----
    int ConvertToNoteOnOff();
    int ConvertToNoteLength();
    void NoteOnZeroToNoteOff();
    void OrderNoteOffsFirst();
    void MoveControlEventsFirst();
    // 1 when a length became 0.
    int ChangeResolution(int from, int to, int dropEmpty);
    void FixEndOfTrack();
    int FixDuplicateNotes(int closeFirst);
    int ThinVoices(int limit);

    // ---- Editing ----
    void SetChannel(int channel);
    int RemapChannel(int from, int to);
    int RemapChannelIfInstrument(std::string_view text, int from, int to);
    void SwapChannels(int a, int b);
    static int RemapSysExPart(MidiEvent* event, int from, int to);
    void Transpose(int channel, int semitones);
    void AddToVelocity(int amount);
    void ScaleNoteLengths(int percent);
    int ValidateNotes();
    int DeleteControlChange(int controller);
    void DeleteProgramChanges(int channel);
    void DeletePitchBends();
    int DeleteSysExOfClass(int cls);
    void DeleteChannelEvents(int channel);
    int DeleteMetaEvent(int type, int all);
    void DeleteMetaEvents(int type) { DeleteMetaEvent(type, 1); }
    void DeleteTrackNames() { DeleteMetaEvent(meta_type::kTrackName, 1); }
    void RemoveExtraTrackNames();
    void MoveSysExFirst();
    void MoveGmSystemOnFirst();
    // Matching events go to the front of their run of simultaneous events;
    // subtype -1 and an empty pattern match anything.
    void MoveToSlotStart(int kind, int subtype, std::string_view pattern);
    void CutAt(long long time);
    void CropToRange(long long start, long long end);
    void FoldExpressionIntoVolume();
    void RemoveRedundantPrograms();
    void NormalizePitchBendRange();
    int RemoveTimeRange(long long start, long long end);
    void DeleteTimeSpan(long long start, long long end, int clearNotes, int clearAtEnd,
                        int clearAtStart);

    // ---- Drums and voices ----
    int LimitDrumRange(int warn);
    void UnifyDrumNotes();
    void MakeMonophonic(int channel);

    // ---- Quantisers ----
    void Quantize(int steps, int division, long long start, long long end);
    void QuantizeTriplet(int unit) { QuantizeToUnits(unit, false); }
    void QuantizeShuffle(int unit) { QuantizeToUnits(unit, true); }
    // Target offsets within a unit for the notes starting there.
    static void PlaceOneNote(int unit, const long long* offsets, long long* targets);
    static void PlaceTwoNotes(int unit, const long long* offsets, long long* targets);
    static void PlaceThreeNotes(int unit, long long* targets);
    static void PlaceNotesEvenly(int unit, int n, long long* targets);

    // ---- Merging ----
    int MergeTrackEx(const MidiTrackData& other, int option);
    int MergeTrack(const MidiTrackData& other) { return MergeTrackEx(other, 0); }
    // Merges the tracks (notes with length) into this one, by time, at one
    // time an earlier track's events first. The sources keep their events,
    // or with take give them up (a source is left without events).
    int MergeTracks(MidiTrackData* const* tracks, int n, bool take = false);

    // ---- System exclusive ----
    // Sets class, value and part channel of a system-exclusive event.
    static void ClassifySysEx(MidiEvent* event);

    // ---- Track chunks (SMF) ----
    // Writes the events (mode 1, ending in an End of Track) as a chunk with
    // the given id into the track's block (mode 0); Length() is the chunk's
    // size. 1 when written whole, 0 when cut short by the capacity (the
    // chunk ends at the last event that fitted), -1 when refused (no End of
    // Track, or a delta no file can hold; mode 1 kept); every failure is
    // reported by its cause.
    int WriteTrackChunk(const char* id = "MTrk");
    // Time-signature code from the file's numerator and power of two.
    static int MakeTimeSignatureCode(int numerator, int power);
    // Bytes of the event as written (0 for an event that is not written);
    // the writers size their buffers by it.
    static int EncodedSize(const MidiEvent& event);
    // Writes the event's delta time; bytes written.
    static int WriteDeltaTime(const MidiEvent& event, std::uint8_t* buffer);
    // Writes the event's bytes (room for EncodedSize is the caller's);
    // bytes written, 0 for an event that is skipped and reported.
    static int EncodeEvent(MidiEvent* event, std::uint8_t* buffer);

protected:
    // Moves the events matching a test to the front of their run of
    // simultaneous events; positions keep their deltas.
    template <typename Test>
    void MoveToRunStart(Test test);
    // The walk of the triplet and shuffle quantisers.
    void QuantizeToUnits(int unit, bool shuffle);
    // The sounding-table fix on the note-on/off form.
    int FixDuplicatesOnOff(int closeFirst);
};

template <typename Test>
void MidiTrackData::MoveToRunStart(Test test) {
    int i = 0;
    std::vector<MidiEvent*> matching;
    std::vector<MidiEvent*> others;
    while (i < eventCount_) {
        int end = i + 1;
        while (end < eventCount_ && events_[end]->delta == 0)
            ++end;
        // A run whose matching events all come before the others stays as it is.
        int split = i;
        while (split < end && test(*events_[split]))
            ++split;
        int after = split;
        while (after < end && !test(*events_[after]))
            ++after;
        if (after < end) {
            int runDelta = events_[i]->delta;
            matching.clear();
            others.clear();
            for (int k = i; k < end; ++k)
                (test(*events_[k]) ? matching : others).push_back(events_[k]);
            int k = i;
            for (MidiEvent* e : matching)
                events_[k++] = e;
            for (MidiEvent* e : others)
                events_[k++] = e;
            for (k = i; k < end; ++k)
                events_[k]->delta = k == i ? runDelta : 0;
        }
        i = end;
    }
}
