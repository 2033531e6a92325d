// The small value dialogs driven as a user would: the note range and its
// refusal, the single value, the strength arrows, the voicing list and the
// two- and three-list dialogs; Esc only beeps in each.
#include <gtest/gtest.h>

#include "app/algo_strength_dialog.h"
#include "app/list_box_dialog.h"
#include "app/note_range_dialog.h"
#include "app/voicing_selection_dialog.h"
#include "core/settings.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "tests/support/test_support.h"

using namespace platform::ui;

namespace {

// Each test gets a fresh headless backend, installed as the UI backend, and an emptied message
// sink.
class ValueDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_shared<HeadlessBackend>();
        InstallBackend(backend_);
        // Emptied so that Texts() and Count() see only this test's messages.
        testing_support::Sink().Clear();
    }
    void TearDown() override { InstallBackend(nullptr); }
    // Runs the user's step in the dialog.
    void User(std::function<void(HeadlessBackend&, Window&)> step) {
        // The step is copied into the lambda because User returns before the modal run calls it;
        // it gets the window on top at that moment.
        backend_->Then([step](HeadlessBackend& d) {
            step(d, *d.TopWindow());
        });
    }
    // OK sits 27 above the client bottom at x 322; 144 is the small dialogs' height, and the list
    // dialogs pass 288.
    static void Ok(HeadlessBackend& d, int height = 144) { d.Click(322, height - 27); }

    std::shared_ptr<HeadlessBackend> backend_;
};

}  // namespace

TEST_F(ValueDialogsTest, NoteRangeRefusesLessThanSevenApart) {
    NoteRangeSelection dialog;
    dialog.highestNote = 72;
    dialog.lowestNote = 48;
    User([](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.Title(), "Note Range");
        EXPECT_EQ(w.FindControl(kNoteLowEdit)->Bounds(), (Rect{120, 40, 220, 70}));
        // 300 nines are cut to "999"; OK then refuses the low field (25 to 100) and the high field
        // (32 to 127), one message each.
        for (const int field : {kNoteLowEdit, kNoteHighEdit}) {  // pasted: cut, then refused
            d.Type(field, std::string(300, '9'));
            EXPECT_EQ(w.FindControl(field)->Text(), "999");
            Ok(d);
        }
        // High 60 and low 54 are only 6 apart, so the lowest allowed is 60 − 7 = 53 and OK is
        // refused with the third message.
        d.Type(kNoteHighEdit, "60");
        d.Type(kNoteLowEdit, "54");
        Ok(d);
        EXPECT_TRUE(w.IsModal());
        EXPECT_EQ(
            testing_support::Sink().Texts(),
            (std::vector<std::string>{"Lowest note must be a number from 25 to 100.",
                                      "Highest note must be a number from 32 to 127.",
                                      "ZAWCFF010152 Note Range Error! [Lowest note: 25 to 53]"}));
        // One step up makes high 61, seven apart from 54, and OK closes the dialog.
        d.Step(kNoteHighSpin, 1);
        Ok(d);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.highestNote, 61);
    EXPECT_EQ(dialog.lowestNote, 54);
}

TEST_F(ValueDialogsTest, NoteRangeHoldsTheArrowsRangesAndSingleValueHidesARow) {
    NoteRangeSelection range;
    range.highestNote = 127;
    range.lowestNote = 25;
    User([](HeadlessBackend& d, Window&) {
        // Already at 127 and 25, the arrows cannot go past them, so Enter keeps both values.
        d.Step(kNoteHighSpin, 1);
        d.Step(kNoteLowSpin, -1);
        d.Key(Key::Enter);
    });
    range.DoModal();
    EXPECT_EQ(range.highestNote, 127);
    EXPECT_EQ(range.lowestNote, 25);

    NoteRangeSelection single;
    // With singleValue set, the dialog is titled "Value Setting", hides the high row and reads
    // only the low field.
    single.singleValue = 1;
    single.value = 5;
    User([](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.Title(), "Value Setting");
        EXPECT_FALSE(w.FindControl(kNoteHighEdit)->IsVisible());
        d.Type(kNoteLowEdit, "300");
        Ok(d);
        EXPECT_TRUE(w.IsModal());  // refused: out of range
        d.Type(kNoteLowEdit, "127");
        Ok(d);
    });
    single.DoModal();
    EXPECT_EQ(single.value, 127);
}

TEST_F(ValueDialogsTest, StrengthIsZeroOrOne) {
    AlgoStrengthDlg dialog;
    dialog.value = 0;
    User([](HeadlessBackend& d, Window&) {
        // Two steps up from 0 end at 1: the spin stops there.
        d.Step(kAlgoStrengthSpin, 1);
        d.Step(kAlgoStrengthSpin, 1);
        Ok(d);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.value, 1);
}

TEST_F(ValueDialogsTest, VoicingSelectsByValueAndKeepsItWithoutASelection) {
    // The combo shows texts while value holds a table entry: 20 preselects position 1, and picking
    // position 2 writes table[2] = 30.
    const int table[] = {10, 20, 30};
    int value = 20;
    int check = 0;
    VoicingSelection dialog;
    dialog.title = "Voicing";
    dialog.checkCaption = "Open";
    dialog.value = &value;
    dialog.texts = {"ten", "twenty", "thirty"};
    dialog.table = table;
    dialog.checkState = &check;
    dialog.count = 3;
    User([](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.FindControl(kVoicingCombo)->Selection(), 1);
        d.Select(kVoicingCombo, 2);
        // The click at (50, 40) ticks the "Open" box, written back through checkState as 1.
        d.Click(50, 40);  // the check box
        Ok(d);
    });
    dialog.DoModal();
    EXPECT_EQ(value, 30);
    EXPECT_EQ(check, 1);

    // With 99 in no table entry, the combo starts on -1 and OK leaves the value as it was.
    value = 99;  // in no entry: nothing selected, the value stays
    VoicingSelection none;
    none.value = &value;
    none.texts = {"ten", "twenty", "thirty"};
    none.table = table;
    none.checkState = &check;
    none.count = 3;
    User([](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.FindControl(kVoicingCombo)->Selection(), -1);
        Ok(d);
    });
    none.DoModal();
    EXPECT_EQ(value, 99);
}

TEST_F(ValueDialogsTest, ListDialogsReadTheirSelectionsBack) {
    ThreeListbox three;
    three.title = "Three";
    three.okCaption = "Set";
    three.captions = {"A", "B", "C"};
    three.texts = {std::vector<std::string>{"a0", "a1"}, {"b0", "b1", "b2"}, {"c0"}};
    // The second list has three entries, so 9 starts it on position 0; control 2065 shows that
    // list, and picking 2 there stores selections[1] = 2.
    three.selections = {1, 9, 0};  // 9: outside, starts on the first
    User([&](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.ClientSize(), (Size{346, 288}));
        EXPECT_EQ(three.Button(0).caption, "Set");
        EXPECT_EQ(w.FindControl(kListBoxFirstCombo)->Bounds().top, 85);
        EXPECT_EQ(w.FindControl(2065)->Selection(), 0);
        d.Select(2065, 2);
        Ok(d, 288);
    });
    three.DoModal();
    EXPECT_EQ(three.selections, (std::array<int, 3>{1, 2, 0}));

    TwoListbox two;
    // The third list is empty: control 2072 is not built and 2065 moves down to top 203; Enter
    // accepts like OK, and the untouched second list reads back 0.
    two.texts = {std::vector<std::string>{"x", "y"}, {"p", "q"}, {}};
    User([](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.FindControl(2065)->Bounds().top, 203);
        EXPECT_EQ(w.FindControl(2072), nullptr);
        d.Select(kListBoxFirstCombo, 1);
        d.Key(Key::Enter);
    });
    two.DoModal();
    EXPECT_EQ(two.selections[0], 1);
    EXPECT_EQ(two.selections[1], 0);
}
