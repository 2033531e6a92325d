/*
 * Tests of note lists and the compose information they sit in: capacity limits and the single
 * out-of-memory message, zero-filled new events, field-for-field copies and self-append or
 * self-copy, counting sounding notes in a time window, key changes from an index on, and chord
 * storage with reset. Each test builds its own lists and reads reported messages from Sink(), so
 * counts of messages are per test. The transpose and chord tests adjust WorkingStyle and
 * TheComposition, which the fixture provides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/note_list.h"
#include "tests/compose/compose_test_util.h"
#include "tests/support/test_support.h"

using compose_test::Chord;
using compose_test::Entry;
using testing_support::Sink;

namespace {

// Adds nothing to StyleFixture, whose setup and teardown wrap each test.
class NoteLists : public compose_test::StyleFixture {};

// Takes the value of every event whatever its kind, so chords and labels show up too (as 0 in the
// tests below).
std::vector<int> Pitches(const NoteList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Event(i)->value);
    return out;
}

// Counts only the out-of-memory reports, so the tests can show the message comes once per full
// list and not once per refused append.
int NoteMessages() {
    int n = 0;
    for (const std::string& text : Sink().Texts())
        if (text.find("No more memory for notes!") != std::string::npos) ++n;
    return n;
}

}  // namespace

// Fills a heap-allocated list to its capacity, then checks that every append is refused until
// Clear.
TEST_F(NoteLists, LastSlotReportsAndStoresThenEveryAppendIsRefused) {
    auto list = std::make_unique<NoteList>();
    // Pitches cycle 60 to 71, so slot 64 later holds 60 + 64 % 12 = 64.
    for (int i = 0; i < kNoteListCapacity - 1; ++i)
        ASSERT_NE(list->AppendNote(48, 60 + i % 12), nullptr);
    EXPECT_EQ(NoteMessages(), 0);

    // The append that takes the last slot both stores its event and reports, raising Count to the
    // capacity and the message count to 1.
    NoteEvent* last = list->AppendValue(10, 7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(NoteMessages(), 1);
    EXPECT_EQ(list->Count(), kNoteListCapacity);
    EXPECT_EQ(list->Event(kNoteListCapacity - 1)->value, 7);
    EXPECT_EQ(list->Event(64)->value, 60 + 64 % 12);  // kept as the slots grew
    // Valid indices run from 0 to Count - 1; one past the end gives nullptr.
    EXPECT_EQ(list->Event(kNoteListCapacity), nullptr);

    // Every kind of append is refused now, without another message, and a
    // refused label says so.
    EXPECT_EQ(list->AppendNote(48, 60), nullptr);
    // AppendLabel answers with an int: 0 here when refused, 1 after Clear when stored.
    EXPECT_EQ(list->AppendLabel(0, "BAR1"), 0);
    EXPECT_EQ(list->AppendValue(1, 1), nullptr);
    ChordRecord chord = Chord("CMPS");
    EXPECT_EQ(list->AppendChord(&chord), nullptr);
    EXPECT_EQ(list->AppendCopy(*list->Event(0)), nullptr);
    // AppendList returns nothing, so the unchanged Count is what shows the refusal.
    list->AppendList(*list);
    EXPECT_EQ(list->Count(), kNoteListCapacity);
    EXPECT_EQ(NoteMessages(), 1);

    // Cleared, the list takes events again and reports again at its end.
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->AppendLabel(96, "BAR1"), 1);
    EXPECT_EQ(std::string(list->Event(0)->label, 4), "BAR1");
}

// Checks that new events start zeroed and that copies match byte for byte.
TEST_F(NoteLists, EventsStartAtZeroAndCopiesKeepEveryField) {
    NoteList list;
    EXPECT_EQ(list.Event(0), nullptr);  // none before the first
    NoteEvent* note = list.AppendNote(96, 64);
    // A fresh note has no chord code, label or number text.
    EXPECT_EQ(std::string(note->chordCode, 4), std::string(4, '\0'));
    EXPECT_EQ(std::string(note->label, 4), std::string(4, '\0'));
    EXPECT_EQ(note->numberText[0], '\0');

    // The chord event takes its length from the record (384) and carries the code and on-chord
    // number text, with value 0.
    ChordRecord chord = Chord("GMPs", "07");
    NoteEvent* c = list.AppendChord(&chord);
    EXPECT_EQ(c->kind, note_kind::kChord);
    EXPECT_EQ(c->length, 384);
    EXPECT_EQ(c->value, 0);
    EXPECT_EQ(std::string(c->chordCode, 4), "GMPs");
    EXPECT_EQ(std::string(c->numberText, 2), "07");
    // Without a chord record, the event still appends, with length 0 and empty number text.
    NoteEvent* empty = list.AppendChord(nullptr);
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(std::string(empty->numberText, 2), std::string(2, '\0'));

    list.AppendLabel(0, "B001");
    list.AppendValue(5, -3);
    NoteList copy;
    // This note is gone after CopyFrom, since the copy's Count then equals the source's: CopyFrom
    // replaces and does not append.
    copy.AppendNote(1, 1);
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(std::memcmp(copy.Event(i), list.Event(i), sizeof(NoteEvent)), 0) << i;
    EXPECT_NE(copy.Event(0), list.Event(0));  // copies, not shared events

    // A list appended to itself doubles once; copied from itself it stays.
    copy.AppendList(copy);
    // The list held 5 events and now holds 10, so the append stopped at the count it had on entry
    // instead of following its own growth.
    EXPECT_EQ(copy.Count(), 2 * list.Count());
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Count(), 2 * list.Count());
}

// Trailing comments give each event's start tick; labels and values take up time but are never
// counted.
TEST_F(NoteLists, WindowCountsSoundingNotesAndTimesEverything) {
    NoteList list;
    list.AppendNote(96, 60);       // 0
    list.AppendNote(96, 0);        // 96: a rest
    list.AppendLabel(48, "B002");  // 192
    list.AppendValue(48, 5);       // 240
    list.AppendNote(96, 62);       // 288
    list.AppendNote(96, 64);       // 384
    // The window includes its start and excludes its end: 0 to 384 counts 60 and 62 but not 64 at
    // 384, and the rest at 96 never counts.
    EXPECT_EQ(list.CountNotesInWindow(0, 384), 2);
    EXPECT_EQ(list.CountNotesInWindow(1, 288), 0);
    EXPECT_EQ(list.CountNotesInWindow(288, 289), 1);
    EXPECT_EQ(list.CountNotesInWindow(0, 1000), 3);
    EXPECT_EQ(list.CountNotesInWindow(384, 384), 0);
}

// Traces transposes up and down from an index, with range limits folding notes back by octaves.
TEST_F(NoteLists, KeyChangeMovesNotesAndChordRootsFromTheIndex) {
    NoteList list;
    ChordRecord g = Chord("GMPs");
    for (int p : {60, 126, 127, 0})
        list.AppendNote(96, p);
    list.AppendChord(&g);
    list.AppendLabel(0, "B001");

    WorkingStyle.transpose = 0;
    list.TransposeUpFrom(WorkingStyle, 0);
    EXPECT_EQ(Pitches(list), (std::vector<int>{60, 126, 127, 0, 0, 0}));

    WorkingStyle.transpose = 1;
    // With the limit at 127, 126 becomes 127 and stays, while 127 becomes 128 and ends at 116.
    WorkingStyle.melody[kPartMelody].upperLimit = 127;
    list.TransposeUpFrom(WorkingStyle, 1);
    EXPECT_EQ(Pitches(list), (std::vector<int>{60, 127, 116, 0, 0, 0}));
    EXPECT_EQ(list.Event(4)->chordCode[0], 'a');
    EXPECT_EQ(std::string(list.Event(5)->label, 4), "B001");

    // A note far above the melody's range drops an octave.
    WorkingStyle.melody[kPartMelody].upperLimit = 84;
    // From index 0 every note moves: 60 to 61, 127 to 128 ending at 104, and 116 to 117 ending at
    // 105.
    list.TransposeUpFrom(WorkingStyle, 0);
    EXPECT_EQ(Pitches(list), (std::vector<int>{61, 104, 105, 0, 0, 0}));

    WorkingStyle.melody[kPartMelody].lowerLimit = 60;
    list.TransposeDownFrom(WorkingStyle, 0);
    EXPECT_EQ(Pitches(list), (std::vector<int>{60, 103, 104, 0, 0, 0}));
    EXPECT_EQ(list.Event(4)->chordCode[0], 'a');  // up twice, down once
    // Far below the range a note rises an octave; the lowest key never turns
    // into a rest.
    NoteList low;
    low.AppendNote(96, 40);
    low.AppendNote(96, 1);
    // 40 falls to 39 and rises to 51; 1 falls to 0 and ends at 24 instead of becoming a rest.
    low.TransposeDownFrom(WorkingStyle, 0);
    EXPECT_EQ(Pitches(low), (std::vector<int>{51, 24}));
}

// Time charts are reachable only for blocks 0 to kMaxBlocks - 1 and start zeroed; chords are
// stored until kMaxChords.
TEST_F(NoteLists, ComposeInformationChordsAndReset) {
    auto info = std::make_unique<ComposeInformation>();
    EXPECT_EQ(Sink().Count(), 0u);
    ASSERT_NE(info->TimeChart(0), nullptr);
    ASSERT_NE(info->TimeChart(kMaxBlocks - 1), nullptr);
    EXPECT_EQ(info->TimeChart(kMaxBlocks), nullptr);
    EXPECT_EQ(info->TimeChart(-1), nullptr);
    for (int b : {0, kMaxBlocks - 1})
        for (int i = 0; i < kTimeChartSlots; ++i) {
            ASSERT_EQ(info->TimeChart(b)[i], 0);
            info->TimeChart(b)[i] = 384;
        }

    // On-chord number 7 is stored as the text "07" and sets the bass to 36 + 7; 100 and -1 are
    // refused without a message, while 99 is taken.
    EXPECT_TRUE(
        info->AddChord(TheComposition.style, Entry("CMPS", 384), 7, TheComposition.fixedBassPitch));
    EXPECT_TRUE(
        info->AddChord(TheComposition.style, Entry("GMPs", 192), 0, TheComposition.fixedBassPitch));
    EXPECT_FALSE(info->AddChord(TheComposition.style, Entry("FMPS", 96), 100,
                                TheComposition.fixedBassPitch));
    EXPECT_FALSE(
        info->AddChord(TheComposition.style, Entry("FMPS", 96), -1, TheComposition.fixedBassPitch));
    ASSERT_EQ(info->chordCount, 2);
    EXPECT_EQ(std::string(info->chords[0]->onChordText, 2), "07");
    EXPECT_EQ(info->chords[0]->bass, 36 + 7);
    EXPECT_EQ(std::string(info->chords[1]->onChordText, 2), "00");
    EXPECT_EQ(info->TotalChordLength(), 576);

    for (int i = 2; i < kMaxChords; ++i)
        ASSERT_TRUE(info->AddChord(TheComposition.style, Entry("aMPd", 96), 99,
                                   TheComposition.fixedBassPitch));
    EXPECT_EQ(Sink().Count(), 0u);
    // Only an add past kMaxChords reports, and with the single error text.
    EXPECT_FALSE(
        info->AddChord(TheComposition.style, Entry("aMPd", 96), 1, TheComposition.fixedBassPitch));
    EXPECT_EQ(info->chordCount, kMaxChords);
    EXPECT_EQ(Sink().Texts(), std::vector<std::string>{kComposeInfoErrorText});
    // TotalChordLength sums every stored chord: 384 + 192 plus 96 for each filler chord.
    EXPECT_EQ(info->TotalChordLength(), 576 + 96 * (kMaxChords - 2));

    info->blockSequenceLength = 12;
    info->blockChords[3]->AppendNote(96, 60);
    info->blockMelodies[3]->AppendNote(96, 60);
    info->melody.AppendNote(96, 60);
    info->secondMelody.AppendNote(96, 60);
    info->labels.AppendLabel(0, "B001");
    // Reset empties the block chords, melodies and labels and zeroes the sequence length, but
    // keeps the chords and the block melodies.
    info->Reset();
    EXPECT_EQ(info->blockSequenceLength, 0);
    EXPECT_EQ(info->blockChords[3]->Count(), 0);
    EXPECT_EQ(info->melody.Count() + info->secondMelody.Count() + info->labels.Count(), 0);
    // The melody arrays are emptied when they are joined, not here.
    EXPECT_EQ(info->blockMelodies[3]->Count(), 1);
    EXPECT_EQ(info->chordCount, kMaxChords);
    info->ClearChords();
    EXPECT_EQ(info->chordCount, 0);
    EXPECT_EQ(info->TotalChordLength(), 0);
}

// With 2, the first chord keeps root 60 while the second moves from 67 to 68; with 0, the first
// chord moves as well, and the chord of root 0 never moves.
TEST_F(NoteLists, ChordSequenceKeyChangeFromTheNthChord) {
    TheComposition.info.ClearChords();
    TheComposition.info.AddChord(TheComposition.style, Entry("CMPd"), 0,
                                 TheComposition.fixedBassPitch);
    TheComposition.info.AddChord(TheComposition.style, Entry("GMPs"), 0,
                                 TheComposition.fixedBassPitch);
    TheComposition.info.AddChord(TheComposition.style, Entry("NoCd"), 0,
                                 TheComposition.fixedBassPitch);
    TransposeChordsUpFrom(TheComposition.info, 2);
    EXPECT_EQ(TheComposition.info.chords[0]->root, 60);
    EXPECT_EQ(TheComposition.info.chords[1]->root, 68);
    EXPECT_EQ(TheComposition.info.chords[1]->code.text[0], 'a');
    EXPECT_EQ(TheComposition.info.chords[2]->root, 0);
    TransposeChordsDownFrom(TheComposition.info, 0);
    EXPECT_EQ(TheComposition.info.chords[0]->root, 59);
    EXPECT_EQ(TheComposition.info.chords[0]->code.text[0], 'B');
    EXPECT_EQ(TheComposition.info.chords[1]->root, 67);
    TheComposition.info.ClearChords();
}
