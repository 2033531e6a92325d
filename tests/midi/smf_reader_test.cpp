// The reader of a user's MIDI file over small files with the damage real
// songs carry: each is read as far as its bytes allow with its notes (counted
// from the bytes written here), or refused; and told in one box naming it.
#include "midi/smf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "midi/f1_data.h"
#include "smf_test_util.h"
#include "track_test_util.h"
#include "tests/support/test_support.h"

using smf_test::Bytes;
using smf_test::Chunk;
using smf_test::Header;
using smf_test::Join;
using testing_support::Sink;

namespace {

// An End of Track meta event at delta 0, four bytes, appended to close each chunk built here.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// A note of channel 0 and key, one beat long.
Bytes Note(int key) {
    // Eight bytes: a note-on at delta 0 with velocity 100, then a note-off 0x60 = 96 ticks later
    // with velocity 0x40.
    return {0x00, 0x90, static_cast<std::uint8_t>(key), 100,
            0x60, 0x80, static_cast<std::uint8_t>(key), 0x40};
}

// A chunk of the notes on keys 60.. and an End of Track.
Bytes Notes(int count) {
    // Each note is appended in turn, so Notes(2) holds 16 note bytes plus 4 End of Track bytes, 20
    // in all.
    Bytes events;
    for (int i = 0; i < count; ++i)
        events = Join({events, Note(60 + i)});
    return Join({events, kEnd});
}

// Overwrites the big-endian length that follows the four-byte id of the chunk starting at chunkAt;
// with chunkAt 0 it changes the header's own length.
Bytes WithLength(Bytes file, std::size_t chunkAt, std::uint32_t length) {
    WriteBigEndian32(&file[chunkAt + 4], length);
    return file;
}

// Only notes with length are counted, so a tune whose notes were read as separate note-ons and
// note-offs would count 0 here.
int CountNotes(const MidiF1Data& tune) {
    int notes = 0;
    for (int t = 0; t < tune.TrackCount(); ++t)
        for (const MidiEvent* e : tune.Track(t)->Events())
            notes += e->IsNoteWithLength();
    return notes;
}

}  // namespace

// Each case is read, its findings sorted into mends and large-event counts, its telling checked,
// and its tune built and its notes counted; the later cases also check the first note, the first
// track and what is written back.
TEST(SmfReader, DamagedFilesAreReadAsFarAsTheirBytesAllow) {
    const Bytes two = Chunk(Notes(2));
    const Bytes one = Join({Header(1, 1, 96), two});
    // The header is 8 bytes of id and length plus 6 of body, so the first chunk starts at byte 14.
    const std::size_t firstChunk = 14;
    // Three notes and no End of Track; one case cuts the last two bytes, leaving the final
    // note-off without its key and velocity.
    const Bytes three = Join({Header(0, 1, 96), Chunk(Join({Note(60), Note(61), Note(62)}))});
    struct Case {
        const char* name;
        Bytes file;
        std::uint32_t refusal;          // 0: read
        std::set<std::uint32_t> mends;  // what the read found, but events over 256 bytes
        int notes;                      // counted from the bytes above
        std::size_t tracks;
        std::size_t large = 0;          // events over 256 bytes: one MUEV finding, their count
        std::pair<int, int> first = {-1, -1};  // the first note's key and velocity, where given
        const char* events = nullptr;   // the first track as read (track_test::Describe), where given
        Bytes written = {};             // its events as written back, where given
    };
    // clang-format off
    const Bytes sysEx = Join({{0x00, 0xF0, 0x82, 0x2C}, Bytes(299, 0x10), {0xF7}});  // 300 counted
    // A one-track file whose note-on at delta 0 is followed at delta 0 by the status byte b alone.
    auto undefined = [](std::uint8_t b) { return Join({Header(1, 1, 96), Chunk({0, 0x90, 60, 1, 0, b})}); };
    // For "length one byte past the end", two is 28 bytes, 8 of head and 20 of events, so
    // two.size() - 7 = 21 claims one byte more than the file has. In "a bend of E0 E7 2D", 0xE7
    // loses its top bit to 0x67, and 0x2D * 128 + 0x67 = 5760 + 103 = 5863, the value Describe
    // shows.
    const Case cases[] = {
        {"whole", one, 0, {}, 2, 1},
        {"last track ends at the last byte", Join({Header(1, 2, 96), two, two}), 0, {}, 4, 2},
        {"length one byte past the end", WithLength(one, firstChunk, two.size() - 7), 0,
         {smfr::kChunkPastEnd}, 2, 1},
        {"length far past the end, cut in a note",
         WithLength(Bytes(three.begin(), three.end() - 2), firstChunk, 1000), 0,
         {smfr::kChunkPastEnd, smfr::kCutEvent, smfr::kNoNoteOff}, 3, 1},
        {"cut last event", Join({Header(0, 1, 96), Chunk(Join({Note(60), Note(61), {0x00, 0x90, 62}}))}),
         0, {smfr::kCutEvent}, 2, 1},
        {"no End of Track", Join({Header(0, 1, 96), Chunk(Join({Note(60), Note(61)}))}), 0,
         {smfr::kNoEndOfTrack}, 2, 1},
        {"data byte at the track's start",
         Join({Header(1, 1, 96), Chunk(Join({{0x00, 0x3C, 0x40}, Note(60), kEnd}))}), 0,
         {smfr::kStrayBytes}, 1, 1},
        {"data byte after a system exclusive",
         Join({Header(1, 1, 96), Chunk(Join({Note(60), {0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x00, 0x3D, 0x40},
                                             Note(62), kEnd}))}), 0, {smfr::kStrayBytes}, 2, 1},
        {"a clock byte in the track",
         Join({Header(1, 1, 96), Chunk(Join({Note(60), {0x00, 0xF8}, Note(61), kEnd}))}), 0,
         {smfr::kStrayBytes}, 2, 1},
        {"unknown chunks", Join({Header(1, 2, 96), Chunk({1, 2, 3}, "XYZW"), two, Chunk({}, "Junk"), two}),
         0, {}, 4, 2},
        {"fewer tracks than announced", Join({Header(1, 3, 96), two, two}), 0, {smfr::kTrackCount}, 4, 2},
        {"more tracks than announced", Join({Header(1, 1, 96), two, two}), 0, {smfr::kTrackCount}, 4, 2},
        {"behind a MacBinary block", Join({Bytes(128, 0), one}), 0, {}, 2, 1},
        {"undefined status byte",
         Join({Header(1, 1, 96), Chunk(Join({Note(60), {0x00, 0xF4, 0x01}, Note(61), kEnd}))}),
         smfr::kUndefinedStatus, {}, 0, 0},
        {"undefined status byte F5", undefined(0xF5), smfr::kUndefinedStatus, {}, 0, 0},
        {"undefined status byte F9", undefined(0xF9), smfr::kUndefinedStatus, {}, 0, 0},
        {"undefined status byte FD", undefined(0xFD), smfr::kUndefinedStatus, {}, 0, 0},
        {"a note of no length, a note with no note-off", Join({Header(1, 1, 96), Chunk({0, 0x90, 60, 100,
         0, 0x80, 60, 64, 0, 0x90, 62, 100, 0x60, 0xFF, 0x2F, 0})}), 0, {smfr::kNoNoteOff}, 2, 1},
        {"drums struck with note-ons only", Join({Header(1, 1, 96), Chunk({0, 0x99, 36, 100, 0x60, 0x99, 36,
         100, 0x60, 36, 100, 0x30, 38, 100, 0x30, 0xFF, 0x2F, 0})}), 0, {smfr::kNoNoteOff}, 4, 1},
        {"pitch bend E0 E7 2D, then running status", Join({Header(1, 1, 96), Chunk({0, 0xE0, 0xE7, 0x2D,
         0x10, 0x40, 0, 0, 0x90, 60, 100, 0x60, 60, 0, 0, 62, 100, 0x60, 62, 0, 0, 0xFF, 0x2F, 0})}), 0,
         {smfr::kHighDataByte}, 2, 1},
        {"three large system exclusives", Join({Header(1, 1, 96), Chunk(Join({sysEx, sysEx, sysEx, Notes(2)}))}),
         0, {mdtk::kLargeEvent}, 2, 1, 3},
        {"an oversized text among notes, running status going on", Join({Header(1, 1, 96), Chunk(Join({
         {0, 0x90, 60, 100, 0, 0xFF, 0x01, 0x82, 0x2C}, Bytes(300, 'a'), {0x60, 60, 0}, kEnd}))}), 0,
         {mdtk::kLargeEvent}, 1, 1, 1, {60, 100}},
        {"key bytes of 0x80 and more", Join({Header(0, 1, 96), Chunk({0, 0x90, 0xFF, 0x4D, 0x60, 0x80, 0xFF,
         0x40, 0, 0x90, 0xBC, 0x40, 0x60, 0x80, 0xBC, 0x40, 0, 0xFF, 0x2F, 0})}), 0, {smfr::kHighDataByte},
         2, 1, 0, {0x7F, 0x4D}},
        {"a velocity byte of 0x80 is no note-off", Join({Header(0, 1, 96), Chunk({0, 0x90, 0x4A, 0x80, 0x60,
         0x80, 0x4A, 0x40, 0, 0x90, 62, 0x80, 0x60, 62, 0, 0, 0xFF, 0x2F, 0})}), 0, {smfr::kHighDataByte}, 2,
         1, 0, {0x4A, 127}},
        {"a key byte of 0xBC", Join({Header(1, 1, 96), Chunk(Join({{0, 0x90, 0xBC, 0x40, 0x60, 0x80, 0x3C, 0x40},
         kEnd}))}), 0, {smfr::kHighDataByte}, 1, 1, 0, {0x3C, 0x40}, "0:N0/60/96 96:EOT"},
        {"a bend of E0 E7 2D holds 0x2D * 128 + 0x67", Join({Header(1, 1, 96), Chunk(Join({{0, 0xE0, 0xE7, 0x2D},
         Note(60), kEnd}))}), 0, {smfr::kHighDataByte}, 1, 1, 0, {60, 100}, "0:PB0=5863 0:N0/60/96 96:EOT"},
        {"note-on and note-off on one tick", Join({Header(1, 1, 96), Chunk({0, 0x90, 60, 100, 0, 0x80, 60, 0x40,
         0x60, 0xFF, 0x2F, 0})}), 0, {}, 1, 1, 0, {60, 100}, "0:N0/60/1 96:EOT",
         {0, 0x90, 60, 100, 1, 0x80, 60, 0x40, 0x5F, 0xFF, 0x2F, 0}},
        {"two note-ons of a key, no note-off", Join({Header(1, 1, 480), Chunk({0, 0x90, 60, 100, 0x83, 0x60, 0x90,
         60, 90, 0x83, 0x60, 0xFF, 0x2F, 0})}), 0, {smfr::kNoNoteOff}, 2, 1, 0, {60, 100},
         "0:N0/60/480 480:N0/60/480 960:EOT"},
        {"program bytes of 0x80 and more", Join({Header(1, 1, 96), Chunk(Join({{0, 0xC0, 0x85, 0, 0xC1, 0xFF},
         Notes(1)}))}), 0, {mdtk::kWrongProgram}, 1, 1},
        {"64 tracks announced", [&] { Bytes f = Header(1, 64, 96); for (int i = 0; i < 64; ++i) f = Join({f, two});
         // The header announces 64 tracks and 64 copies of two follow; the reading is expected to
         // find kSmfTooManyTracks and keep kSmfTracksOfTooMany tracks.
         return f; }(), 0, {kSmfTooManyTracks}, 64, kSmfTracksOfTooMany},
        {"odd format, two tracks", Join({Header(29697, 2, 96), two, two}), 0, {smfr::kOddFormat}, 4, 2},
        {"odd format, no track", Header(27905, 1, 96), smfr::kUnknownFormat, {}, 0, 0},
        {"no MThd", Bytes(40, 'x'), smfr::kNotMidiFile, {}, 0, 0},
        {"empty", Bytes{}, smfr::kNotMidiFile, {}, 0, 0},
        {"header cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, smfr::kHeaderCut, {}, 0, 0},
        {"header length past the end", WithLength(Header(1, 1, 96), 0, 40), smfr::kHeaderCut, {}, 0, 0},
        {"format 2", Join({Header(2, 1, 96), two}), smfr::kFormat2, {}, 0, 0},
        {"SMPTE division", Join({Header(1, 1, 0xE250), two}), smfr::kNoTicks, {}, 0, 0},
        {"no track", Header(1, 1, 96), smfr::kNoTrack, {}, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole image is read at once into a refusal code, a log of findings and the tracks
        // read.
        SmfReading reading = ReadSmf(c.file);
        EXPECT_EQ(reading.refusal, c.refusal);
        std::set<std::uint32_t> mends;
        for (const ReadFinding& f : reading.log.Findings())
            if (f.reporter != &kMusicEventWords && !IsSmfRefusal(f.code)) mends.insert(f.code);
        EXPECT_EQ(mends, c.mends);
        std::vector<std::size_t> large;
        for (const ReadFinding& f : reading.log.Findings())
            if (f.reporter == &kMusicEventWords) large.push_back(f.count);
        // Cases with no large events expect an empty list, the others exactly one entry equal to
        // c.large.
        EXPECT_EQ(large, std::vector<std::size_t>(c.large ? 1 : 0, c.large));
        EXPECT_EQ(reading.tracks.size(), c.tracks);
        // Told once: a refusal in one error box, the mends in one notice,
        // each naming the file; a whole file in none.
        Sink().Clear();
        // The telling returns true only when the file was not refused.
        EXPECT_EQ(TellSmfReading("/songs/case.mid", reading), c.refusal == 0);
        const std::vector<std::string> texts = Sink().Texts();
        // A case that only has large events still lists mdtk::kLargeEvent among its mends, so it
        // too is told in a notice.
        const bool notice = c.refusal || !c.mends.empty();
        ASSERT_EQ(texts.size(), notice ? 1u : 0u);
        const std::string told = notice ? texts[0] : "";
        // Only the file name is quoted, without its directory, and a refusal and a damaged read
        // each start with their own words.
        EXPECT_TRUE(told.empty() ||
                    told.starts_with(c.refusal ? "\"case.mid\" can not be read: "
                                               : "\"case.mid\" is damaged; it was read"))
            << told;
        // Every finding in the reader's words, none in a reporter's code.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), c.refusal ? 0 : std::ssize(c.mends)) << told;
        // Together with the newline count, this checks that each mend is told on a line of its own
        // and in words.
        EXPECT_EQ(told.find("0D0"), std::string::npos) << told;
        // A refused reading gives no tune, which counts as 0 notes.
        const std::unique_ptr<MidiF1Data> tune =
            MidiF1Data::FromReading(reading, kMusicDataCapacity);
        EXPECT_EQ(tune ? CountNotes(*tune) : 0, c.notes);
        // Cases that give no first note stop here, keeping the -1 default.
        if (c.first.first < 0) continue;
        const MidiEvent* note = nullptr;
        // The search stops at the first note with length, walking the tracks in order.
        for (int t = 0; tune && t < tune->TrackCount() && !note; ++t)
            for (const MidiEvent* e : tune->Track(t)->Events())
                if (e->IsNoteWithLength() && !note) note = e;
        ASSERT_NE(note, nullptr);
        // High data bytes lose their top bit: key 0xFF reads as 0x7F and 0xBC as 0x3C, and a
        // velocity byte of 0x80 reads as 127, so it is not taken as a note-off.
        EXPECT_EQ(std::make_pair(note->note, note->velocity), c.first);
        if (!c.events) continue;
        // Only cases that give an events text get here, and tune is not null for any of them.
        EXPECT_EQ(track_test::Describe(*tune->Track(0)), c.events);
        if (c.written.empty()) continue;
        // Writing needs the notes back as note-ons and note-offs, and each of the two steps must
        // succeed.
        ASSERT_TRUE(tune->ConvertToNoteOnOff() && tune->WriteSmf());
        // Skipping the 14-byte header leaves the first track chunk; a note of no length is written
        // one tick long, so its note-off comes at delta 1 and the End of Track at 0x5F, 96 ticks
        // in all.
        EXPECT_EQ(smf_test::Body(tune->Data() + 14), c.written);
    }
}

// Every code the reader can find, refusals and mends, has a text of its own
// and is told in words.
TEST(SmfReader, EveryCodeHasItsText) {
    // An empty reading is enough, since each finding built below carries everything it needs.
    const SmfReading reading;
    // The codes from kCannotOpen to kOddFormat are walked as one contiguous run.
    for (std::uint32_t code = smfr::kCannotOpen; code <= smfr::kOddFormat; ++code) {
        // Only refusals and codes from kChunkPastEnd onward are checked.
        if (!IsSmfRefusal(code) && code < smfr::kChunkPastEnd) continue;
        const ReadFinding f{&kSmfReaderWords, FindingKind::Notice, false, code, 0, 0, 1};
        // The generic "Error occured in reading" text must not be the fallback for any of these
        // codes.
        EXPECT_EQ(FindingText(f).find("Error occured in reading"), std::string::npos) << code;
        // The reader's own description must differ from the plain finding text, so each code is
        // told in the reader's words.
        EXPECT_NE(DescribeSmfFinding(f, reading), FindingText(f)) << code;
    }
}
