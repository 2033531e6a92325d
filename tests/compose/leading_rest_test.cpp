// The leading rest of a melody list in 4/4.
#include <gtest/gtest.h>

#include "compose/chord_steps.h"
#include "compose_test_util.h"
#include "core/app_utilities.h"

// The fixture adds nothing to StyleFixture, so each test starts from the shared style set-up.
class LeadingRest : public compose_test::StyleFixture {};

// Metre 0 has 384-tick bars. A sounding first note gives no rest; eight 100-tick rests sum to 100,
// 200, 300 and 400, and 400 is the first sum to reach 384.
TEST_F(LeadingRest, EndsAtTheFirstSoundingNoteOrTheFirstSumOfABar) {
    WorkingStyle.timeSignature = 0;
    NoteList list;
    list.AppendNote(96, 60);
    list.AppendNote(96, 0);
    EXPECT_EQ(LeadingRestLength(WorkingStyle, list), 0);
    list.Clear();
    for (int i = 0; i < 8; ++i)
        list.AppendNote(100, 0);
    EXPECT_EQ(LeadingRestLength(WorkingStyle, list), 400);  // 300 < 384 <= 400
    EXPECT_EQ(EighthsPerBar(0) * 48, 384);
}
