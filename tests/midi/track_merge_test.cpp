/*
 * Merges MidiTrackData tracks, checking the resulting event order through Describe and the
 * messages Sink collects. MergeTrack and MergeTrackEx add one other track to this one, and
 * MergeTrackEx can also join the two track names; MergeTracks builds a target from an array of
 * tracks, which may include the target itself, and can take the events out of the sources instead
 * of copying them.
 */
#include <gtest/gtest.h>

#include "midi/track_data.h"
#include "tests/midi/track_test_util.h"
#include "tests/support/test_support.h"

using testing_support::Sink;
using track_test::Describe;
using track_test::FillNotes;

TEST(TrackMerges, MergeTrackTakesTheOtherTracksEventFirst) {
    MidiTrackData piano;
    FillNotes(piano, {{0, 0, 60, 10}, {96, 0, 62, 10}}, 192);
    piano.InsertMetaTextFirst(3, "Piano");
    MidiTrackData bass;
    FillNotes(bass, {{96, 1, 40, 10}, {300, 1, 41, 10}}, 310);
    bass.InsertMetaTextFirst(3, "Bass");

    MidiTrackData merged(piano, 0x60000);
    // Returns 1 on success; the source track is left as it was.
    EXPECT_EQ(merged.MergeTrack(bass), 1);
    // The source with a channel loses its name; at 96 the other track's note comes first.
    EXPECT_EQ(Describe(merged),
              "0:M3'Piano' 0:N0/60/10 96:N1/40/10 96:N0/62/10 300:N1/41/10 310:EOT");
    EXPECT_EQ(Describe(bass).substr(0, 10), "0:M3'Bass'");  // the source is unchanged

    MidiTrackData joined(piano, 0x60000);
    joined.MergeTrackEx(bass, 1);
    // The two names are joined with " / " into a single name event, so only one name remains.
    EXPECT_EQ(Describe(joined).substr(0, 21), "0:M3'Piano / Bass' 0:");
    int names = 0;
    for (int i = 0; i < joined.EventCount(); ++i)
        names += joined.Event(i)->IsMeta(3);
    EXPECT_EQ(names, 1);

    MidiTrackData nameless;
    FillNotes(nameless, {{0, 2, 50, 10}}, 20);
    nameless.MergeTrackEx(bass, 1);
    EXPECT_EQ(Describe(nameless).substr(0, 10), "0:M3'Bass'");
    MidiTrackData longName;
    FillNotes(longName, {{0, 2, 50, 10}}, 20);
    longName.InsertMetaTextFirst(3, std::string(124, 'x'));
    longName.MergeTrackEx(bass, 1);  // 124 + 3 + 4 = 131 characters
    // When the joined name is too long, the name event holds the text 'long name' instead.
    EXPECT_EQ(Describe(longName).substr(0, 15), "0:M3'long name'");

    // A merge with itself doubles every event.
    MidiTrackData self;
    FillNotes(self, {{0, 0, 60, 10}}, 20);
    self.MergeTrack(self);
    EXPECT_EQ(Describe(self), "0:N0/60/10 0:N0/60/10 20:EOT");

    MidiTrackData wrongMode(1, 0x6000);
    // A mode-1 source is refused with 0 and an Internal Error message.
    EXPECT_EQ(merged.MergeTrack(wrongMode), 0);
    EXPECT_EQ(Sink().Texts().back(), "MDTK0D000001 MidiTrackData Internal Error");
}

TEST(TrackMerges, MergeTracksPutsEveryEventOfAnEarlierTrackFirst) {
    MidiTrackData a, b, c;
    FillNotes(a, {{0, 0, 60, 10}, {96, 0, 61, 10}, {96, 0, 62, 10}}, 100);
    FillNotes(b, {{96, 1, 40, 10}, {96, 1, 41, 10}, {200, 1, 42, 10}}, 384);
    FillNotes(c, {{0, 2, 70, 10}, {96, 2, 71, 10}}, 96);
    MidiTrackData* tracks[] = {&a, &b, &c};
    MidiTrackData out;
    EXPECT_EQ(out.MergeTracks(tracks, 3), 1);
    EXPECT_EQ(out.NoteMode(), 2);
    // At a shared time, every event of an earlier track in the array comes before those of a later
    // one, and the last End of Track, 384, closes the result.
    EXPECT_EQ(Describe(out),
              "0:N0/60/10 0:N2/70/10 96:N0/61/10 96:N0/62/10 96:N1/40/10 96:N1/41/10 "
              "96:N2/71/10 200:N1/42/10 384:EOT");

    // The target may be one of the sources.
    MidiTrackData* withSelf[] = {&b, &a};
    b.MergeTracks(withSelf, 2);
    EXPECT_EQ(Describe(b).substr(0, 45), "0:N0/60/10 96:N1/40/10 96:N1/41/10 96:N0/61/1");

    // A count of 0 is refused with 0 and a message, and the target keeps its events.
    EXPECT_EQ(out.MergeTracks(tracks, 0), 0);
    EXPECT_EQ(Sink().Texts().back(), "MDTK0D000026 Error occured in track!");
    EXPECT_EQ(out.EventCount(), 9);  // unchanged

    // More events than the target can hold: the rest is refused, never written.
    MidiTrackData small(2, 15);
    small.MergeTracks(tracks, 3);
    // A capacity of 15 holds 15 / 3 = 5 events; the events past that are refused with a "Large
    // data" message.
    EXPECT_EQ(small.EventCount(), 5);
    EXPECT_EQ(Sink().Texts().back(), "MDTK0D000006 Large data");

    // Taken instead of copied, the events make the same track and leave the
    // sources without any.
    MidiTrackData d, e;
    FillNotes(d, {{0, 0, 60, 10}, {96, 0, 61, 10}}, 100);
    FillNotes(e, {{96, 1, 40, 10}}, 384);
    MidiTrackData* pair[] = {&d, &e};
    MidiTrackData copied, taken;
    copied.MergeTracks(pair, 2);
    // With true the events are moved out of the sources, which end up with none.
    EXPECT_EQ(taken.MergeTracks(pair, 2, true), 1);
    EXPECT_EQ(Describe(taken), Describe(copied));
    EXPECT_EQ(d.EventCount() + e.EventCount(), 0);
}
