#include "midi/smf_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/reporters.h"
#include "core/utilities.h"
#include "midi/track_data.h"

namespace {

const CodeText kTable[] = {
    {smfr::kCannotOpen, "The file can not be opened."},
    {smfr::kTooLarge, "The file is too large."},
    {smfr::kNotMidiFile, "This is no Standard MIDI File."},
    {smfr::kHeaderCut, "The header of the file is cut short."},
    {smfr::kFormat2, "Format 2 (several songs in one file) is not read."},
    {smfr::kUnknownFormat, "The format of the file is unknown."},
    {smfr::kNoTicks, "The time base of the file is no count of ticks."},
    {smfr::kNoTrack, "The file holds no track with an event."},
    {smfr::kUndefinedStatus, "A track holds a status byte that no MIDI message has."},
    {smfr::kChunkPastEnd, "A track runs past the end of the file."},
    {smfr::kCutEvent, "The last event of a track is cut off."},
    {smfr::kNoEndOfTrack, "A track has no End of Track."},
    {smfr::kStrayBytes, "A track holds bytes that are no MIDI event."},
    {smfr::kTrackCount, "The header announces another number of tracks."},
    {smfr::kNoNoteOff, "A track holds notes with no note-off."},
    {smfr::kHighDataByte, "A track holds a data byte of 0x80 or more inside a message."},
    {smfr::kOddFormat, "The format of the file is unknown; it was read as format 1 or 0."},
};
constexpr ClassReporter kReporter("SMFR", kTable, "Error occured in reading a MIDI file!");

constexpr std::size_t kMacBinaryBlock = 128;
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kHeaderBytes = 14;  // "MThd", its length, format, tracks, division

bool IsTrackChunk(const std::uint8_t* p) {
    return std::memcmp(p, "MTrk", 4) == 0 || std::memcmp(p, "XFKM", 4) == 0 ||
           std::memcmp(p, "XFIH", 4) == 0;
}

// A refusal is all that is told of a file: its finding alone stays.
SmfReading& Refuse(SmfReading& reading, std::uint32_t code, std::size_t offset) {
    ReadLog refusal;
    for (const ReadFinding& f : reading.log.Findings())
        if (f.reporter == &kSmfReaderWords && f.code == code && refusal.Empty()) refusal.Add(f);
    if (refusal.Empty()) refusal.Add(kSmfReaderWords, code, offset);
    reading.log = std::move(refusal);
    reading.refusal = code;
    reading.tracks.clear();
    return reading;
}

// The header's fields, or the refusal of a file without a readable header.
// base is where "MThd" starts (after a MacBinary block).
std::uint32_t ReadHeader(std::span<const std::uint8_t> image, SmfReading& reading,
                         std::size_t* firstChunk) {
    if (image.size() < 4 || std::memcmp(image.data(), "MThd", 4) != 0) return smfr::kNotMidiFile;
    if (image.size() < kHeaderBytes) return smfr::kHeaderCut;
    // A header length below 6 counts as 6, as every reader takes it.
    const std::uint64_t end =
        kChunkHead + std::max<std::uint64_t>(ReadBigEndian32(image.data() + 4), 6);
    if (end > image.size()) return smfr::kHeaderCut;
    reading.headerFormat = ReadBigEndian16(image.data() + 8);
    reading.announcedTracks = ReadBigEndian16(image.data() + 10);
    reading.division = ReadBigEndian16(image.data() + 12);
    // A format no standard names is read as format 1 until its tracks tell
    // otherwise (ReadSmf).
    reading.format = reading.headerFormat > 2 ? 1 : reading.headerFormat;
    if (reading.format == 2) return smfr::kFormat2;
    if (!IsPlayableDivision(reading.division)) return smfr::kNoTicks;
    *firstChunk = static_cast<std::size_t>(end);
    return 0;
}

// Reads the track chunks from offset on: the announced number, and any
// further "MTrk" (the header's count may be wrong) up to the tune's limit;
// other chunks are passed over by their length. False when the file cannot
// be read on.
bool ReadTracks(std::span<const std::uint8_t> image, std::size_t base, std::size_t offset,
                int expected, int most, const SmfReadOptions& options, SmfReading& reading,
                SmfReadState& state) {
    // Every step passes a chunk head at least, so the walk ends.
    while (image.size() - offset >= kChunkHead && static_cast<int>(reading.tracks.size()) < most) {
        const std::uint8_t* id = image.data() + offset;
        const bool mtrk = std::memcmp(id, "MTrk", 4) == 0;
        const bool announced = static_cast<int>(reading.tracks.size()) < expected;
        if (!IsTrackChunk(id) || (!mtrk && !announced)) {
            const std::uint64_t size =
                kChunkHead + static_cast<std::uint64_t>(ReadBigEndian32(id + 4));
            if (size > image.size() - offset) break;
            offset += static_cast<std::size_t>(size);
            continue;
        }
        // The reading of the file's tracks starts the tracks' once-told
        // warnings afresh: each is told once for what the file holds.
        if (reading.tracks.empty()) MidiTrackData::ShowWarningOnce(0);
        state.track = static_cast<int>(reading.tracks.size()) + 1;
        state.chunkOffset = base + offset;
        state.damaged = false;
        SmfTrack track =
            ReadTrackChunk(image, offset, static_cast<std::size_t>(options.capacity), state);
        if (state.refused) return false;
        if (track.length == 0) break;  // too large for the tune: nothing after it is read
        offset += static_cast<std::size_t>(track.length);
        reading.tracks.push_back(std::move(track));
    }
    return true;
}

// The count shown after a finding's words: how often it was found.
std::string Times(const ReadFinding& f) {
    return f.count > 1 ? " (" + std::to_string(f.count) + " times)" : std::string();
}

std::string DescribeTrackFinding(const ReadFinding& f, const SmfReading& reading);

// The findings of the track and tune readers in the reader's words.
std::string DescribeTrackFinding(const ReadFinding& f, const SmfReading& reading) {
    const std::string track = "track " + std::to_string(f.track);
    if (f.reporter == &kTuneReadErrorWords && f.code == kSmfTooManyTracks)
        return "the header announces " + std::to_string(reading.announcedTracks) +
               " tracks, more than a tune holds; the first " +
               std::to_string(kSmfTracksOfTooMany) + " were read";
    if (f.reporter == &kMusicEventWords && f.code == muev::kDataTooLarge)
        return track + " holds events of more than 256 bytes (kept as they are)" + Times(f);
    if (f.reporter != &kTrackReadErrorWords && f.reporter != &kTrackReadWarningWords)
        return FindingText(f);
    switch (f.code) {
        case mdtk::kLargeEvent:
            return track + " holds events of 256 bytes or more (kept as they are)" + Times(f);
        case mdtk::kWrongProgram:
            return track + " holds program numbers of 128 or more (read as program 0)" + Times(f);
        case mdtk::kWrongTempo:
            return track + " holds a tempo of 0 (read as 120 beats a minute)" + Times(f);
        case mdtk::kTimeSignError:
            return track + " holds a time signature of 0 (read as 4/4)" + Times(f);
        case mdtk::kLargeData:
            return track + " holds more than a track can keep (the events after that are left out)";
        case mdtk::kNotMidiFile:
            return track + " is no track chunk (left out)";
        case mdtk::kNoteRepaired:
            return track + " holds keys above 127 (read as key 0)" + Times(f);
        default:
            return FindingText(f);
    }
}

// True when a track read holds a note that sounds.
bool HoldsNote(const SmfReading& reading) {
    for (const SmfTrack& track : reading.tracks)
        for (int i = 0; i < track.count; ++i) {
            const MidiEvent& e = *track.events[i];
            if (e.IsNoteStart())
                return true;
        }
    return false;
}

// The large events a track holds are found twice, by their size and by what
// an event keeps; the notice tells them once.
bool ToldElsewhere(const ReadFinding& f, const ReadLog& log) {
    return f.reporter == &kMusicEventWords && f.code == muev::kDataTooLarge &&
           log.Has(mdtk::kLargeEvent);
}

}  // namespace

const ReporterWords kSmfReaderWords = {
    FindingKind::Notice, [](std::uint32_t code, std::uint32_t) { return kReporter.Format(code); },
    nullptr};

bool IsSmfRefusal(std::uint32_t code) {
    return code >= smfr::kCannotOpen && code <= smfr::kUndefinedStatus;
}

SmfReading ReadSmf(std::span<const std::uint8_t> bytes, const SmfReadOptions& options) {
    SmfReading reading;
    reading.fileSize = bytes.size();
    reading.maxBytes = options.maxBytes;
    if (options.maxBytes != 0 && bytes.size() > options.maxBytes)
        return std::move(Refuse(reading, smfr::kTooLarge, ReadLog::kNoOffset));
    std::size_t base = 0;
    if (bytes.size() >= kMacBinaryBlock + 4 && std::memcmp(bytes.data(), "MThd", 4) != 0 &&
        std::memcmp(bytes.data() + kMacBinaryBlock, "MThd", 4) == 0)
        base = kMacBinaryBlock;
    const std::span<const std::uint8_t> image = bytes.subspan(base);
    std::size_t offset = 0;
    if (const std::uint32_t refusal = ReadHeader(image, reading, &offset))
        return std::move(Refuse(reading, refusal, base));
    if (options.headerOnly) return reading;
    int expected = reading.announcedTracks;
    int most = kSmfTrackLimit;
    if (reading.format == 1 && expected >= kSmfTrackLimit) {
        reading.log.Add(kTuneReadErrorWords, kSmfTooManyTracks, base + 10);
        expected = most = kSmfTracksOfTooMany;
    }
    SmfReadState state;
    state.log = &reading.log;
    state.notesWithLength = options.notesWithLength;
    if (!ReadTracks(image, base, offset, expected, most, options, reading, state))
        return std::move(Refuse(reading, smfr::kUndefinedStatus, ReadLog::kNoOffset));
    reading.tracksRead = static_cast<int>(reading.tracks.size());
    // A file whose only track is cut in its first event holds nothing.
    for (const ReadFinding& f : reading.log.Findings())
        if (f.code == smfr::kCutEvent && reading.cutTrack == 0) reading.cutTrack = f.track;
    const bool oddFormat = reading.headerFormat > 2;
    if (state.eventsRead == 0) {
        const std::uint32_t refusal = oddFormat ? smfr::kUnknownFormat : smfr::kNoTrack;
        return std::move(Refuse(reading, refusal, oddFormat ? base + 8 : base + offset));
    }
    if (oddFormat) {
        // Tracks were found: one is a song of format 0, more a tune of format 1.
        if (reading.tracks.size() == 1) reading.format = 0;
        reading.log.Add(kSmfReaderWords, smfr::kOddFormat, base + 8);
    }
    if (static_cast<int>(reading.tracks.size()) != expected)
        reading.log.Add(kSmfReaderWords, smfr::kTrackCount, base + 10);
    return reading;
}

SmfReading ReadSmf(const UserFile& file, const SmfReadOptions& options) {
    SmfReading reading;
    reading.maxBytes = options.maxBytes;
    reading.fileSize = static_cast<std::size_t>(file.size);
    if (!file.Opened()) {
        reading.openError = std::strerror(file.error);
        return std::move(Refuse(reading, smfr::kCannotOpen, ReadLog::kNoOffset));
    }
    // A file longer than the road takes (or than was read of it) is refused
    // by its size alone.
    if ((options.maxBytes != 0 && file.size > options.maxBytes) || !file.Whole()) {
        if (reading.maxBytes == 0) reading.maxBytes = file.bytes.size();
        return std::move(Refuse(reading, smfr::kTooLarge, ReadLog::kNoOffset));
    }
    return ReadSmf(file.bytes, options);
}

SmfReading ReadSmfFile(const std::string& path, const SmfReadOptions& options) {
    const std::size_t limit =
        options.maxBytes != 0 ? options.maxBytes : std::numeric_limits<std::size_t>::max();
    return ReadSmf(ReadUserFile(path, limit), options);
}

std::string DescribeSmfFinding(const ReadFinding& f, const SmfReading& reading) {
    const std::string track = "track " + std::to_string(f.track);
    switch (f.code) {
        case smfr::kCannotOpen:
            return "it can not be opened (" + reading.openError + ")";
        case smfr::kTooLarge:
            return "the file is too large (" + std::to_string(reading.fileSize) +
                   " bytes; at most " + std::to_string(reading.maxBytes) + " bytes can be read)";
        case smfr::kNotMidiFile:
            if (reading.fileSize == 0) return "the file is empty";
            return "it is no Standard MIDI File (it does not start with \"MThd\")";
        case smfr::kHeaderCut:
            return "its header is cut short";
        case smfr::kFormat2:
            return "it is a format-2 file (several songs in one file), and format 2 is not read";
        case smfr::kUnknownFormat:
            return "its format (" + std::to_string(reading.headerFormat) + ") is unknown";
        case smfr::kNoTicks:
            return "its time base is no count of ticks per quarter note";
        case smfr::kNoTrack:
            if (reading.cutTrack != 0)
                return "it holds no whole event (track " + std::to_string(reading.cutTrack) +
                       " is cut off in its first event)";
            return "it holds no track with an event";
        case smfr::kUndefinedStatus:
            return track + " holds a status byte that no MIDI message has";
        case smfr::kChunkPastEnd:
            return track + " runs past the end of the file (read to the end)";
        case smfr::kCutEvent:
            return "the last event of " + track + " is cut off (left out)" + Times(f);
        case smfr::kNoEndOfTrack:
            return track + " has no End of Track (it ends with its chunk)" + Times(f);
        case smfr::kStrayBytes:
            return track + " holds bytes that are no MIDI event (passed over)" + Times(f);
        case smfr::kTrackCount:
            return "the header announces " + std::to_string(reading.announcedTracks) +
                   " tracks, the file holds " + std::to_string(reading.tracksRead) +
                   " (those were read)";
        case smfr::kNoNoteOff:
            return track +
                   " holds notes with no note-off (they end at the next note of their key or at "
                   "the track's end)" +
                   Times(f);
        case smfr::kHighDataByte:
            return track +
                   " holds a data byte of 0x80 or more inside a message (read without its top "
                   "bit)" +
                   Times(f);
        case smfr::kOddFormat:
            return "its format (" + std::to_string(reading.headerFormat) +
                   ") is unknown; it was read as format " + std::to_string(reading.format);
        default:
            return DescribeTrackFinding(f, reading);
    }
}

void ForgetSongFindings(SmfReading& reading) {
    ReadLog damage;
    for (const ReadFinding& f : reading.log.Findings())
        if (f.reporter == &kSmfReaderWords) damage.Add(f);
    reading.log = std::move(damage);
}

bool TellSmfReading(const std::string& path, SmfReading& reading, const std::string& noNote) {
    std::string name = std::filesystem::path(path).filename().string();
    name.insert(name.begin(), '"');
    name.push_back('"');
    reading.log.LogOffsets();
    if (reading.Refused()) {
        for (const ReadFinding& f : reading.log.Findings()) {
            if (f.code != reading.refusal) continue;
            ShowErrorBox(name + " can not be read: " + DescribeSmfFinding(f, reading) + ".");
            break;
        }
        reading.log = ReadLog();
        return false;
    }
    // Every finding of the read, the track reader's and the tune's with the
    // reader's own, in the one notice: one a line, so that the box stays
    // narrow however many.
    std::string mends;
    for (const ReadFinding& f : reading.log.Findings()) {
        if (ToldElsewhere(f, reading.log)) continue;
        mends += (mends.empty() ? "\n" : ";\n") + DescribeSmfFinding(f, reading);
    }
    reading.log = ReadLog();
    if (!noNote.empty() && !HoldsNote(reading)) {
        // A file read whole or in part that gives the road nothing: the one
        // box says so, after what was mended.
        if (!mends.empty()) mends = "; it is damaged:" + mends;
        ShowErrorBox(name + " holds no note" + mends + ".\n" + noNote);
        return false;
    }
    if (!mends.empty())
        ShowInfoBox(name + " is damaged; it was read as far as its bytes allow:" + mends + ".");
    return true;
}
