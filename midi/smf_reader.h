// The one reader of a user's Standard MIDI File: from its bytes to the
// tracks of a tune, with what it found as plain values beside them. It reads
// what players read, as far as the bytes allow, and shows nothing; the road
// that asked for the file tells the findings with TellSmfReading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/read_log.h"
#include "core/user_file.h"
#include "midi/f1_track_data.h"
#include "midi/music_data.h"

class MidiF0Data;
class MidiF1Data;

// What the reader finds, tag "SMFR". The refusals leave nothing to read; the
// mends were read past, as far as the bytes allow.
namespace smfr {
// ---- Refusals ----
constexpr std::uint32_t kCannotOpen = 0x38000001;       // the file cannot be opened or read
constexpr std::uint32_t kTooLarge = 0x38000002;         // more bytes than the road takes
constexpr std::uint32_t kNotMidiFile = 0x38000003;      // no "MThd"
constexpr std::uint32_t kHeaderCut = 0x38000004;        // "MThd" with its header cut short
constexpr std::uint32_t kFormat2 = 0x38000005;          // several songs in one file
constexpr std::uint32_t kUnknownFormat = 0x38000006;    // a format above 2, and no track
constexpr std::uint32_t kNoTicks = 0x38000007;          // a division of 0 or in SMPTE frames
constexpr std::uint32_t kNoTrack = 0x38000008;          // no track chunk holds an event
constexpr std::uint32_t kUndefinedStatus = 0x38000009;  // 0xF4, 0xF5, 0xF9 or 0xFD
// ---- Mends ----
constexpr std::uint32_t kChunkPastEnd = 0x38000011;  // read to the end of the file
constexpr std::uint32_t kCutEvent = 0x38000012;      // the cut last event dropped
constexpr std::uint32_t kNoEndOfTrack = 0x38000013;  // the track ends at its chunk's end
constexpr std::uint32_t kStrayBytes = 0x38000014;    // bytes that are no event passed over
constexpr std::uint32_t kTrackCount = 0x38000015;    // the chunks present read
constexpr std::uint32_t kNoNoteOff = 0x38000016;     // notes held to the next of their key
constexpr std::uint32_t kHighDataByte = 0x38000017;  // a data byte read without its top bit
constexpr std::uint32_t kOddFormat = 0x38000018;     // a format above 2 read as format 1 or 0
}  // namespace smfr

// The reader's words: the text of each code without the track's number.
extern const ReporterWords kSmfReaderWords;
// The words of the track reader's own findings (the Parts' error texts, and
// its warnings, each told once per run).
extern const ReporterWords kTrackReadErrorWords;
extern const ReporterWords kTrackReadWarningWords;
// The words of the tune reader's own findings (the Parts' error texts).
extern const ReporterWords kTuneReadErrorWords;

// True for the codes after which nothing of the file is read.
bool IsSmfRefusal(std::uint32_t code);

struct SmfReadOptions {
    int capacity = kMusicDataCapacity;  // of each track read
    std::size_t maxBytes = 0;           // larger files are refused; 0 takes any size
    bool notesWithLength = true;        // notes with length (mode 2), else note-on/off (mode 1)
    // Only the size and the header are read: what a road checks before it
    // asks the user anything about the file.
    bool headerOnly = false;
};

struct SmfReading {
    int format = -1;        // 0 or 1 as the file is read (2 for a refused format-2 file)
    int headerFormat = -1;  // the format the header gives (may be neither 0, 1 nor 2)
    int division = 0;
    int announcedTracks = 0;
    int tracksRead = 0;
    int cutTrack = 0;          // the first track whose last event is cut off, 0 for none
    std::size_t fileSize = 0;  // the bytes of the file, a MacBinary block included
    std::size_t maxBytes = 0;  // the road's limit, for the message of a refusal
    std::vector<std::unique_ptr<MidiF1TrackData>> tracks;
    ReadLog log;
    std::uint32_t refusal = 0;  // the refusal's code; 0 when the file was read
    std::string openError;      // why a file could not be opened

    bool Refused() const { return refusal != 0; }
};

// Reads an SMF image of format 0 or 1, a 128-byte MacBinary block in front
// of "MThd" passed over. A format the standard does not know (above 2) is
// read as format 1 when its chunks hold tracks (one track: as format 0).
// Every track chunk present is read (a format-1 header announcing 64 tracks
// or more reads 32, as the tune holds no more); other chunks are passed over
// by their length.
SmfReading ReadSmf(std::span<const std::uint8_t> bytes, const SmfReadOptions& options = {});
// The same for a user's file read once for the action: one that could not be
// opened, or that is longer than options.maxBytes, is refused.
SmfReading ReadSmf(const UserFile& file, const SmfReadOptions& options = {});
// The file at path read into a UserFile of the options' limit, and so read.
SmfReading ReadSmfFile(const std::string& path, const SmfReadOptions& options = {});

// The reading as a format-1 tune of the capacity (a format-0 song split by
// channel), and as a format-0 song (a format-1 tune merged); the tracks are
// taken out of the reading. Null when it was refused.
std::unique_ptr<MidiF1Data> TakeSmfTune(SmfReading& reading, int capacity);
std::unique_ptr<MidiF0Data> TakeSmfSong(SmfReading& reading, int capacity);

// The cause of a refusal, or the mends, in words ("track 2 runs past the end
// of the file").
std::string DescribeSmfFinding(const ReadFinding& finding, const SmfReading& reading);

// Tells what reading the file at path found: a refusal in one error box that
// names the file and the cause; otherwise the mends in one notice that names
// the file, and the track reader's findings each in its own box. False when
// the file was refused. The findings are told once: the log is emptied.
bool TellSmfReading(const std::string& path, SmfReading& reading);
