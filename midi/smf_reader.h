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
#include "core/utilities.h"
#include "midi/midi_event.h"
#include "midi/music_data.h"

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
// The words of the tune reader's own findings (the tune's error texts).
extern const ReporterWords kTuneReadErrorWords;

// The most tracks a tune holds: a format-1 header announcing kSmfTrackLimit
// tracks or more reads kSmfTracksOfTooMany, and the tune reader tells so with
// kSmfTooManyTracks.
constexpr int kSmfTrackLimit = 64;
constexpr int kSmfTracksOfTooMany = 32;
constexpr std::uint32_t kSmfTooManyTracks = 0x03000001;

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

// What one file reader carries from one track chunk to the next: the running
// status. A fresh state is made for every file.
struct SmfReadState {
    int runningStatus = 0;
    // A chunk is read as players read it and nothing is shown: a length past
    // the image reads to the image's end, a cut last event is dropped, bytes
    // that are no event are passed over up to the next status byte, and what
    // was found (and mended) goes into the log, once per kind (nowhere when
    // there is none).
    ReadLog* log = nullptr;
    int track = 0;                // the chunk's 1-based number, for the log
    std::size_t chunkOffset = 0;  // where the chunk starts in the file, for the log
    bool damaged = false;         // the chunk was cut or ran past the image
    bool refused = false;         // an undefined status byte: the file cannot be read
    long long eventsRead = 0;     // events the file's chunks held
    // Set by readers that turn the tracks into notes with length right
    // away: the tracks are read straight into that form (mode 2), as
    // ConvertToNoteLength would leave them, without note-off records.
    // Every note is kept: one whose note-off falls on the tick of its
    // note-on lasts a tick, one left open lasts to the next note of its key
    // or the track's end.
    bool notesWithLength = false;
};

// One track chunk as read: its events in order, each owned, ending in an End
// of Track, in note mode 1 (or 2 when the state asks for notes with length),
// and a copy of the chunk's bytes. A track of the tune is built from it
// (MidiTrackData(SmfTrack&&)).
struct SmfTrack {
    // The events in order, each owned: count of them in an array of slots
    // (from malloc), which the track built from it takes over as it is.
    struct FreeSlots {
        void operator()(MidiEvent** p) const;
    };
    std::unique_ptr<MidiEvent*[], FreeSlots> events;
    int count = 0;
    int slots = 0;
    int noteMode = note_mode::kNoteOnOff;  // a refused chunk leaves no event, in mode 1
    int capacity = 0;  // of the track built from it: bounds the chunk and capacity / 3 events
    int maxEvents = 0;
    MemoryBlock chunk;  // the chunk's bytes as read
    int length = 0;     // the chunk's size, by which the next chunk is found; 0 when refused

    SmfTrack() = default;
    SmfTrack(SmfTrack&& other) noexcept { *this = std::move(other); }
    SmfTrack& operator=(SmfTrack&& other) noexcept;
    SmfTrack(const SmfTrack&) = delete;
    SmfTrack& operator=(const SmfTrack&) = delete;
    // Frees the events still held; those too large to be kept are reported
    // once, as a track reports them.
    ~SmfTrack();
};

// Reads the track chunk that starts at chunkOffset of an SMF image: the
// chunk is copied (only as large as it is) and parsed into note-on/off
// events (mode 1, or mode 2 when the state asks for notes with length),
// ending in an End of Track; length is then the chunk's size, by which the
// caller advances to the next chunk. A length past the image reads to the
// image's end; a chunk that is refused (wrong id, larger than capacity)
// leaves a track without events of length 0. state carries the running
// status between the chunks of one file and the reading's log; without a
// log, what is found is dropped. Nothing is shown.
SmfTrack ReadTrackChunk(std::span<const std::uint8_t> image, std::size_t chunkOffset,
                        std::size_t capacity, SmfReadState& state);

struct SmfReading {
    int format = -1;        // 0 or 1 as the file is read (2 for a refused format-2 file)
    int headerFormat = -1;  // the format the header gives (may be neither 0, 1 nor 2)
    int division = 0;
    int announcedTracks = 0;
    int tracksRead = 0;
    int cutTrack = 0;          // the first track whose last event is cut off, 0 for none
    std::size_t fileSize = 0;  // the bytes of the file, a MacBinary block included
    std::size_t maxBytes = 0;  // the road's limit, for the message of a refusal
    std::vector<SmfTrack> tracks;  // the tracks read, until a tune takes them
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

// The cause of a refusal, or the mends, in words ("track 2 runs past the end
// of the file").
std::string DescribeSmfFinding(const ReadFinding& finding, const SmfReading& reading);

// Forgets the findings about what the song holds (large events, repaired
// values), keeping the damage to the file's bytes: for a file the program
// wrote itself, whose song's findings were told when it was first read.
void ForgetSongFindings(SmfReading& reading);

// Tells what reading the file at path found: a refusal in one error box that
// names the file and the cause; otherwise every finding (the reader's mends,
// the track and tune readers' findings) in one notice that names the file.
// A road that needs notes gives noNote, its words for a file without one:
// such a file is then refused in one error box with them. False when the
// file was refused. The findings are told once: the log is emptied.
bool TellSmfReading(const std::string& path, SmfReading& reading,
                    const std::string& noNote = {});
