// The format-0 tune: reading and writing images, measures, tempo placement,
// markers and the sustain pedal; and the MIDI state snapshot.
#include <gtest/gtest.h>

#include "midi/f0_data.h"
#include "midi/midi_status.h"
#include "smf_test_util.h"
#include "tests/support/test_support.h"
#include "track_test_util.h"

using smf_test::Body;
using smf_test::Bytes;
using smf_test::Chunk;
using smf_test::Header;
using smf_test::Join;
using testing_support::Sink;
using track_test::Describe;

namespace {

// Builds a format-0 image: a header announcing one track at the given division, followed by a
// single track chunk holding the events as given.
Bytes Format0(const Bytes& events, int division = 480) {
    return Join({Header(0, 1, division), Chunk(events)});
}

std::unique_ptr<MidiF0Data> Read(const Bytes& image) {
    // The image size is narrowed to int for the constructor, so test images must stay below the
    // int range.
    return std::make_unique<MidiF0Data>(image.data(), static_cast<int>(image.size()));
}

// A mode-2 tune of notes.
std::unique_ptr<MidiF0Data> Notes(const std::vector<track_test::NoteSpec>& notes,
                                  int division = 96) {
    // The tune starts empty in length mode; FillNotes then writes every note as a single event
    // carrying its length.
    auto song = std::make_unique<MidiF0Data>(note_mode::kLength, division);
    track_test::FillNotes(*song->Track(), notes);
    return song;
}

}  // namespace

TEST(F0Data, ReadsAndWritesImages) {
    Bytes events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                    0x00, 0x90, 60,   100,  0x60, 0x80, 60,   0x40, 0x00, 0xFF, 0x2F, 0x00};
    // In the events, the delta 0x60 between note-on and note-off is 96 ticks, which is why the
    // note reads back as one event of length 96.
    auto song = Read(Format0(events));
    EXPECT_EQ(song->noteMode, note_mode::kLength);
    EXPECT_EQ(song->division, 480);
    EXPECT_EQ(Describe(*song->Track()), "0:M81'' 0:N0/60/96 96:EOT");
    // The conversion back to note-on/off must come before writing; after WriteSmf the tune holds
    // only the byte image, so the mode is kImage and there is no track.
    ASSERT_EQ(song->ConvertToNoteOnOff(), 1);
    ASSERT_EQ(song->WriteSmf(), 1);
    EXPECT_EQ(song->noteMode, note_mode::kImage);
    EXPECT_EQ(song->Track(), nullptr);
    Bytes image(song->Data(), song->Data() + song->Length());
    // Reading and writing must give back the same bytes the test started from.
    EXPECT_EQ(image, Format0(events));
    EXPECT_EQ(Sink().Count(), 0u);

    // The same file behind a 128-byte block reads alike.
    Bytes prefixed(128, 0x11);
    Bytes plain = Format0(events);
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    // The 0x11 filler is not read as events; the track describes the same as the plain image.
    EXPECT_EQ(Describe(*Read(prefixed)->Track()), "0:M81'' 0:N0/60/96 96:EOT");

    // Order of simultaneous events as written: controls, then system
    // exclusive, then note-offs ahead of note-ons.
    auto ordered = Notes({{0, 0, 60, 10}, {10, 0, 62, 10}});
    MidiTrackData& tr = *ordered->Track();
    // The control change at tick 10 goes in while the tune is still in length mode, before the
    // conversion.
    tr.InsertEventAtTime(
        10,
        [] {
            auto* e = new MidiEvent(0);
            e->SetControlChange(0, 7, 90);
            return e;
        }(),
        1);
    // The system exclusive is inserted only after the conversion, so it lands among note-on/off
    // events.
    ordered->ConvertToNoteOnOff();
    tr.InsertEventAtTime(
        10,
        [] {
            static const std::uint8_t gm[] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
            auto* e = new MidiEvent(0);
            e->kind = event_kind::kSysEx;
            e->SetData(gm, 7);
            return e;
        }(),
        1);
    ASSERT_EQ(ordered->WriteSmf(), 1);
    // Past the header, the expected bytes show at delta 10 the system exclusive first, then the
    // controller 7=90, then the note-off of 60 ahead of the note-on of 62.
    EXPECT_EQ(Body(ordered->Data() + kSmfHeaderSize),
              (Bytes{0x00, 0x90, 60,   100,  0x0A, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01,
                     0xF7, 0x00, 0xB0, 7,    90,   0x00, 0x80, 60,   0x40, 0x00, 0x90,
                     62,   100,  0x0A, 0x80, 62,   0x40, 0x00, 0xFF, 0x2F, 0x00}));
}

// The program's own images are read quietly: one that cannot be read gives
// an empty tune of division 0; a format-1 image or a wrong track count is
// read as far as it goes.
TEST(F0Data, RefusedHeadersGiveAnEmptyTune) {
    struct Case {
        const char* name;
        Bytes image;
        int events;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"shorter than a header", {'M', 'T', 'h', 'd', 0, 0}, 0},
        {"format 1", Join({Header(1, 1, 480), Chunk({0, 0xFF, 0x2F, 0})}), 1},
        {"two tracks", Join({Header(0, 2, 480), Chunk({0, 0xFF, 0x2F, 0})}), 1},
        {"division 0", Format0({0, 0xFF, 0x2F, 0}, 0), 0},
        {"SMPTE division", Format0({0, 0xFF, 0x2F, 0}, 0xE728), 0},
        {"no chunk", Header(0, 1, 480), 0},
        {"larger than the tune", Format0(Bytes(200, 0)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink().Clear();
        MidiF0Data song(c.image.data(), static_cast<int>(c.image.size()), 100);
        EXPECT_EQ(song.noteMode, note_mode::kLength);
        ASSERT_NE(song.Track(), nullptr);
        EXPECT_EQ(song.Track()->EventCount(), c.events);
        // Division 480 is kept only when some event was read; every refused case reads no events
        // and gives division 0.
        EXPECT_EQ(song.division, c.events ? 480 : 0);
        // No case may post a message, including the ones read only partly.
        EXPECT_EQ(Sink().Count(), 0u);
    }
}

TEST(F0Data, MeasuresAndTime) {
    auto song = Notes({{1000, 0, 60, 10}});
    // 4/4 at division 96 gives 4 × 96 = 384 ticks.
    EXPECT_EQ(song->GetTicksPerMeasure(), 384);
    EXPECT_EQ(song->GetTicksBeforeFirstNote(), 1000);
    // The first note at 1000 lies past two whole measures, 2 × 384 = 768, and those are removed;
    // the 232 ticks that remain are less than a measure.
    EXPECT_EQ(song->RemoveLeadingEmptyMeasures(), 768);
    EXPECT_EQ(song->GetTicksBeforeFirstNote(), 232);

    MidiF0Data waltz(note_mode::kLength, 480);
    waltz.Track()->AppendTimeSignature(3, 2);
    waltz.Track()->AppendEndOfTrack();
    // AppendTimeSignature(3, 2) takes the denominator as a power of two, 2² = 4, so 3/4 at 480 is
    // 3 × 480 = 1440.
    EXPECT_EQ(waltz.GetTicksPerMeasure(), 1440);
    waltz.timeSignatureOverride = 6 * 256 + 8;
    // 6/8 at 480 is also 6 × 240 = 1440, so this check holds whichever signature is used.
    EXPECT_EQ(waltz.GetTicksPerMeasure(), 1440);

    // Measures of 4/4 until a 3/4 at tick 3840 (measure 2 at 96 ticks).
    MidiF0Data meter(note_mode::kNoteOnOff, 480);
    meter.Track()->AppendEndOfTrackAt(0);
    meter.Track()->DeleteAllEvents();
    auto* ts = new MidiEvent(3840);
    ts->kind = event_kind::kMeta;
    ts->subtype = meta_type::kTimeSignature;
    // A signature is coded as numerator × 256 + denominator; this one is 3/4.
    ts->value = 3 * 256 + 4;
    meter.Track()->AppendEvent(ts);
    meter.Track()->AppendEndOfTrack();
    EXPECT_EQ(meter.MeasureToTicks(0), 0);
    // With no signature before 3840, each measure is 4/4 at 480, 1920 ticks, so measure 2 starts
    // at exactly 3840.
    EXPECT_EQ(meter.MeasureToTicks(1), 1920);
    EXPECT_EQ(meter.MeasureToTicks(2), 3840);
    EXPECT_EQ(meter.MeasureToTicks(3), 3840 + 1440);

    // A 3/4 half-way through measure 2 ends it there: measure 3 starts at
    // the signature, not a whole 4/4 measure later.
    MidiF0Data midBar(note_mode::kNoteOnOff, 480);
    midBar.Track()->AppendEndOfTrackAt(0);
    midBar.Track()->DeleteAllEvents();
    auto* late = new MidiEvent(4800);
    late->kind = event_kind::kMeta;
    late->subtype = meta_type::kTimeSignature;
    late->value = 3 * 256 + 4;
    midBar.Track()->AppendEvent(late);
    midBar.Track()->AppendEndOfTrack();
    EXPECT_EQ(midBar.MeasureToTicks(2), 3840);
    // 4800 is 960 ticks into measure 2, so measure 2 is only 960 ticks long and measure 3 starts
    // at 4800.
    EXPECT_EQ(midBar.MeasureToTicks(3), 4800);
    EXPECT_EQ(midBar.MeasureToTicks(4), 4800 + 1440);

    Sink().Clear();
    // A negative measure gives tick 0 and posts a message rather than failing.
    EXPECT_EQ(meter.MeasureToTicks(-1), 0);
    EXPECT_EQ(Sink().Texts().at(0), "M0DT04000008 The number of measure is invalid!");
}

TEST(F0Data, MeasureTicksOfEverySignatureAndDivision) {
    struct Case {
        int numerator, denominator, ticksAt96, ticksAt48;
    };
    // Eighth and sixteenth metres too: a measure is never 0 ticks.
    for (Case c : {Case{4, 4, 384, 192}, Case{3, 4, 288, 144}, Case{6, 8, 288, 144},
                   Case{7, 8, 336, 168}, Case{5, 16, 120, 60}, Case{2, 2, 384, 192}}) {
        // A measure is numerator × division × 4 / denominator; for 5/16 at 96 that is 5 × 24 =
        // 120, and at 48 it is 60.
        const int code = c.numerator * 256 + c.denominator;
        EXPECT_EQ(MeasureTicks(code, 96), c.ticksAt96) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(MeasureTicks(code, 48), c.ticksAt48) << c.numerator << "/" << c.denominator;
    }
    // Unknown or broken signatures and divisions measure as 4/4 at 96.
    for (int code : {0, 4, 4 * 256, -1028})
        EXPECT_EQ(MeasureTicks(code, 96), 384) << code;
    EXPECT_EQ(MeasureTicks(1028, 0), 384);
    // 1/255 at division 1 gives 4 / 255, which is 0 in integer division, so the 4/4-at-96 fallback
    // applies.
    EXPECT_EQ(MeasureTicks(1 * 256 + 255, 1), 384);  // would round to nothing
    MidiF0Data sixEight(note_mode::kLength, 96);
    sixEight.timeSignatureOverride = 6 * 256 + 8;
    EXPECT_EQ(sixEight.GetTicksPerMeasure(), 288);
}

TEST(F0Data, TemposMarkersAndPedal) {
    auto song = Notes({{0, 0, 60, 10}, {0, 1, 64, 10}, {20, 0, 62, 10}});
    song->EnsureInitialTempo(400000);
    // Five events are the added tempo, the three notes and the End of Track.
    ASSERT_EQ(song->Track()->EventCount(), 5);
    EXPECT_TRUE(song->Track()->Event(0)->IsMeta(meta_type::kTempo));
    EXPECT_EQ(song->Track()->Event(0)->value, 400000);
    EXPECT_EQ(song->Track()->Event(2)->note, 64);
    song->Track()->InsertTempo(1, 300000);
    song->MoveTemposFirst();  // the later tempo of a tick wins
    // The count is still five after the move, so the two tempos have become one.
    ASSERT_EQ(song->Track()->EventCount(), 5);
    EXPECT_EQ(song->Track()->Event(0)->value, 300000);

    auto stop = Notes({{0, 0, 60, 10}, {960, 0, 62, 10}, {2000, 0, 64, 10}});
    stop->Track()->InsertMetaTextAtTime(960, meta_type::kMarker, "STOP");
    EXPECT_EQ(stop->ApplyStopMarker(), 1);
    // The note at 2000, past the marker, is dropped, and the End of Track comes at 960; the marker
    // itself is gone too.
    EXPECT_EQ(Describe(*stop->Track()), "0:N0/60/10 960:N0/62/10 960:EOT");

    auto start = Notes({{0, 0, 60, 10}, {384, 0, 62, 10}, {500, 0, 64, 10}});
    start->Track()->InsertMetaTextAtTime(384, meta_type::kMarker, "START");
    EXPECT_EQ(start->TrimToStart(1), 1);
    EXPECT_EQ(start->ApplyStartMarker(), 1);
    // Everything is shifted back by the marker's 384 ticks, so the note at 500 now starts at 116.
    EXPECT_EQ(Describe(*start->Track()), "0:N0/62/10 116:N0/64/10 116:EOT");

    // Two note-offs of one key under the pedal: one held key, one note-off.
    MidiF0Data pedal(note_mode::kLength, 96);
    MidiTrackData& tr = *pedal.Track();
    tr.AddControlChange(0, 64, 127);
    tr.AddNote(0, 0, 60, 100, 10);
    tr.AddNote(0, 20, 60, 100, 10);
    auto* up = new MidiEvent(40);
    up->SetControlChange(0, 64, 0);
    tr.AppendEvent(up);
    tr.AppendEndOfTrack();
    pedal.ApplySustainPedal();
    // The first note is cut where its key strikes again at 20. The second lasts until the pedal
    // goes up, 40 ticks after it, at 60.
    EXPECT_EQ(Describe(tr), "0:N0/60/20 20:N0/60/40 60:EOT");

    // Two voices (one the song's, one spare): the note held longest ends where
    // a third would sound; a longest length of 30 caps what the pedal adds.
    for (auto [voices, longest, held] : {std::tuple{2, 0, "0:N0/60/40 20:N0/62/40 40:N0/64/20"},
                                        std::tuple{0, 30, "0:N0/60/30 20:N0/62/30 40:N0/64/20"}}) {
        MidiF0Data steal(note_mode::kLength, 96);
        steal.Track()->AddControlChange(0, 64, 127);
        for (int key : {60, 62, 64})
            steal.Track()->AddNote(0, key == 60 ? 0 : 20, key, 100, 10);
        auto release = std::make_unique<MidiEvent>(20);
        release->SetControlChange(0, 64, 0);
        steal.Track()->AppendEvent(std::move(release));
        steal.Track()->AppendEndOfTrack();
        steal.ApplySustainPedal(voices, longest);
        // With the cap of 30, the note at 20 ends at 50 instead of at the release at 60; the note
        // at 40 runs only 20 ticks to the release, which is under the cap.
        EXPECT_EQ(Describe(*steal.Track()), std::string(held) + " 60:EOT") << voices;
    }
}

TEST(F0Data, StatusSnapshot) {
    MidiStatus status;
    MidiEvent bend;
    bend.kind = event_kind::kPitchBend;
    bend.channel = 3;
    bend.value = 64;
    bend.note = 0;
    status.Apply(bend);
    MidiEvent volume;
    volume.SetControlChange(3, 7, 100);
    status.Apply(volume);
    auto out = status.MakeEvents();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->kind, event_kind::kPitchBend);
    // The bend is built from value as the high seven bits and note as the low seven: 64 × 128 + 0
    // = 8192.
    EXPECT_EQ(out[0]->GetPitchBendValue(), 8192);
    EXPECT_EQ(out[1]->kind, event_kind::kControlChange);
    for (const auto& e : out) {
        EXPECT_EQ(e->channel, 3);
        // Snapshot events all come at delta 0, so they can be placed together at one point.
        EXPECT_EQ(e->delta, 0);
    }

    auto song = Notes({{0, 0, 60, 10}, {50, 0, 62, 10}});
    song->Track()->InsertTempo(0, 400000);
    long long last = -1;
    MidiStatus fresh;
    // Nothing lies before tick 0, so no event is applied; up to tick 50, the tempo and the first
    // note at 0 count, and the note at 50 does not.
    EXPECT_EQ(fresh.ApplyUntil(*song, 0, &last), 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(fresh.ApplyUntil(*song, 50, &last), 2);
    EXPECT_EQ(fresh.Value(MidiStatus::kTempo), 400000);
    MidiStatus meter;
    MidiEvent ts;
    ts.kind = event_kind::kMeta;
    ts.subtype = meta_type::kTimeSignature;
    // Value 0 is no valid signature: MakeEvents gives nothing and posts a message.
    ts.value = 0;
    meter.Apply(ts);
    Sink().Clear();
    EXPECT_TRUE(meter.MakeEvents().empty());
    EXPECT_EQ(Sink().Texts().at(0), "MDSS37000002 Time Sign is invalid!");
}
