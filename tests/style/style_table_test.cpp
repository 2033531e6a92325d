/*
 * Checks the style table that BuildStyleTable fills once for the whole suite: nine category names,
 * a "Random" entry in slot 0 of each category, empty slots with a default 40-chord list, the
 * clipboard copy, the bounds of GetStyleEntry and SetStyleEntry, and the default compose and
 * convert selections. The WorkingStyle tests then show how SetWorkingStyle derives the key set-up
 * (tonic chord and chart file names) from key, metre, chord progression and knowledge base. They
 * also show that GetWorkingStyle, racing a writer thread, never returns a record mixing two
 * writes.
 */
#include "style/style_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/settings.h"
#include "core/utilities.h"
#include "style/key_setup.h"
#include "tests/style/style_bytes.h"

using namespace style_bytes;

namespace {

// Indexes the flat table at category * 24 + slot, so (5, 8) is entry 128. Nothing is
// bounds-checked, so callers keep category in 0..8 and slot in 0..23.
const MusicStyle& Entry(int category, int slot) {
    return StyleTable[category * 24 + slot];
}

class StyleTableTest : public ::testing::Test {
protected:
    // Runs once before the first TEST_F, settings first and then the table, so every test here
    // reads one shared table and one set of selections.
    static void SetUpTestSuite() {
        InitDefaultSettings();
        BuildStyleTable();
    }
};

}  // namespace

TEST_F(StyleTableTest, CategoriesAndRandomEntries) {
    const char* const kNames[9] = {"Pops(World)",
                                   "Pops(Japan)",
                                   "Jazz",
                                   "Classic",
                                   "Ethnic(Eastern)",
                                   "Ethnic(Western)",
                                   "Game Music/Sound Track",
                                   "Healing Music",
                                   "Techno"};
    for (int category = 0; category < 9; ++category) {
        EXPECT_STREQ(StyleCategoryName(category), kNames[category]);
    }
    // Categories outside 0..8, on either side, give an empty name rather than failing.
    EXPECT_STREQ(StyleCategoryName(9), "");
    EXPECT_STREQ(StyleCategoryName(-1), "");

    const char* const kTitles[9] = {"Random Pops",    "Random Pops",    "Random Jazz",
                                    "Random Classic", "Random Ethnic",  "Random Ethnic",
                                    "Random Game",    "Random Healing", "Random Techno"};
    for (int category = 0; category < 9; ++category) {
        const MusicStyle& entry = Entry(category, 0);
        // The title is stored twice, in a 20-byte field at 376 and a 21-byte field at 400, and
        // both must hold it.
        EXPECT_EQ(Text(entry, 376, 20), kTitles[category]);
        EXPECT_EQ(Text(entry, 400, 21), kTitles[category]);
        // The int at 17620 is category + 1 here, so 1..9, while an empty slot holds 0 there (see
        // the next test).
        EXPECT_EQ(Int(entry, 17620), category + 1);
        // Random entries keep the defaults without the derived harmony structure.
        EXPECT_EQ(Byte(entry, 17628), 0);
        EXPECT_EQ(Byte(entry, 17629), 0);
        EXPECT_EQ(Int(entry, 700), 750000);
    }
    // Both Pops categories share one description; Jazz and Techno differ, the latter ending in a
    // full stop.
    EXPECT_EQ(Text(Entry(0, 0), 440, 256), Text(Entry(1, 0), 440, 256));
    EXPECT_EQ(Text(Entry(2, 0), 440, 256), "Jazz music style is automately generated and played");
    EXPECT_EQ(Text(Entry(8, 0), 440, 256),
              "Techno music style is automately generated and played.");
}

TEST_F(StyleTableTest, EmptySlotsAndClipboard) {
    for (auto [category, slot] : {std::pair{2, 10}, std::pair{8, 23}}) {
        const MusicStyle& entry = Entry(category, slot);
        EXPECT_EQ(Byte(entry, 376), 0);
        EXPECT_EQ(Byte(entry, 400), 0);
        EXPECT_EQ(Int(entry, 17620), 0);
        // An empty slot has 40 in the int at 396 and 40 chord entries of 6 bytes from 17628, each
        // starting 0x01 0x80, that is 384 ticks in big-endian order, the same as "0384" in the
        // text form.
        EXPECT_EQ(Int(entry, 396), 40);
        for (int bar = 0; bar < 40; ++bar) {
            EXPECT_EQ(Byte(entry, 17628 + 6 * bar), 0x01);
            EXPECT_EQ(Byte(entry, 17628 + 6 * bar + 1), 0x80);
        }
        // Entry 40, 240 bytes in, is zero: the end mark after the 40 chords.
        EXPECT_EQ(Byte(entry, 17628 + 240), 0);
        EXPECT_EQ(Byte(entry, 17628 + 241), 0);
    }
    // The clipboard holds entry (0, 1) as built, its random riff included.
    EXPECT_EQ(std::memcmp(&StyleClipboard, &Entry(0, 1), sizeof(MusicStyle)), 0);

    // The record runs past 22,000 bytes, so it is kept on the heap rather than on the stack.
    auto copy = std::make_unique<MusicStyle>();
    EXPECT_TRUE(GetStyleEntry(8, 23, *copy));
    EXPECT_EQ(std::memcmp(copy.get(), &Entry(8, 23), sizeof(MusicStyle)), 0);
    // Category 9, slot 24 and category -1 each fall outside the table, so get and set report
    // false.
    EXPECT_FALSE(GetStyleEntry(9, 0, *copy));
    EXPECT_FALSE(GetStyleEntry(0, 24, *copy));
    EXPECT_FALSE(SetStyleEntry(-1, 0, *copy));
}

TEST_F(StyleTableTest, DefaultSelections) {
    ResetStyleSelections();
    for (int index = 0; index < 216; ++index) {
        // After a reset, compose holds exactly four entries, flat indexes 1, 8, 20 and 128
        // (category 5, slot 8), and convert holds only entry 0.
        bool compose = index == 1 || index == 8 || index == 20 || index == 5 * 24 + 8;
        EXPECT_EQ(ComposeStyleSelection[index], compose ? 1 : 0) << index;
        EXPECT_EQ(ConvertStyleSelection[index], index == 0 ? 1 : 0) << index;
    }
    // Clearing convert leaves compose alone; only ClearStyleSelections empties compose.
    ClearConvertStyleSelection();
    EXPECT_EQ(ConvertStyleSelection[0], 0);
    EXPECT_EQ(ComposeStyleSelection[8], 1);
    ClearStyleSelections();
    EXPECT_EQ(ComposeStyleSelection[8], 0);
}

TEST(WorkingStyle, KeySetUpFollowsKeyMetreAndKnowledgeBase) {
    auto style = std::make_unique<MusicStyle>();
    InitMusicStyle(*style);
    SetWorkingStyle(*style);
    EXPECT_EQ(WorkingStyle.key, 1);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("CMPS"));
    EXPECT_STREQ(WorkingKeySetup.timeChart, "TIMECHT.DB");
    EXPECT_STREQ(WorkingKeySetup.cadenceTimeChart, "RESTIME.DB");

    // Key 2 switches the tonic to the A minor chord and the chart files to their names with a
    // trailing 2.
    style->key = 2;
    SetWorkingStyle(*style);
    EXPECT_EQ(WorkingStyle.key, 2);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("AmPs"));
    EXPECT_STREQ(WorkingKeySetup.timeChart, "TIMECHT.DB2");
    EXPECT_STREQ(WorkingKeySetup.cadenceTimeChart, "RESTIME.DB2");

    // A minor 3/4 style uses the 3/4 charts; 7/8 its own.
    style->timeSignature = kMetre34;
    SetWorkingStyle(*style);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("AmPs"));
    EXPECT_STREQ(WorkingKeySetup.timeChart, "TIMECHT3.DB");
    EXPECT_STREQ(WorkingKeySetup.cadenceTimeChart, "RESTIME3.DB");
    style->timeSignature = kMetre78;
    style->key = 1;
    SetWorkingStyle(*style);
    EXPECT_STREQ(WorkingKeySetup.timeChart, "TIMECHT7.DB");
    EXPECT_STREQ(WorkingKeySetup.cadenceTimeChart, "RESTIME7.DB");

    // The blues progression is set up in C major even for a minor style.
    style->timeSignature = kMetre44;
    style->key = 2;
    // Progression 6 overrides the key itself: WorkingStyle.key reads back 1 though the style says
    // 2.
    style->chordProgression = 6;
    SetWorkingStyle(*style);
    EXPECT_EQ(WorkingStyle.key, 1);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("CMPs"));
    EXPECT_STREQ(WorkingKeySetup.timeChart, "TIMECHT.DB");

    // The blues pattern file always ends on C7.
    style->chordProgression = 3;
    style->key = 1;
    SetFieldText(style->knowledgeBase, "PATTERN.DBB");
    SetWorkingStyle(*style);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("CMPs"));
    // Unlike progression 6, here the working key stays 2 and only the tonic chord is forced.
    style->key = 2;
    SetWorkingStyle(*style);
    EXPECT_EQ(WorkingStyle.key, 2);
    EXPECT_TRUE(WorkingKeySetup.tonicChord.Is("CMPs"));

    // Applying the working style to itself keeps it whole.
    SetStyleTitle(WorkingStyle, "Self");
    // Passing WorkingStyle as its own source must not clear or half-copy it before reading; the
    // title and a full memcmp of the copy out show it intact.
    SetWorkingStyle(WorkingStyle);
    EXPECT_EQ(DisplayTitle(WorkingStyle), "Self");
    auto out = std::make_unique<MusicStyle>();
    GetWorkingStyle(*out);
    EXPECT_EQ(std::memcmp(out.get(), &WorkingStyle, sizeof(MusicStyle)), 0);
}

TEST(WorkingStyle, ReadersNeverSeeHalfARecord) {
    auto a = std::make_unique<MusicStyle>();
    auto b = std::make_unique<MusicStyle>();
    std::memset(a.get(), 0x11, sizeof(MusicStyle));
    std::memset(b.get(), 0x22, sizeof(MusicStyle));
    // Both fills get key 1 so each write goes through a valid key set-up; the key is then the only
    // field allowed to differ from its fill.
    a->key = b->key = 1;
    SetWorkingStyle(*a);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            SetWorkingStyle(i % 2 ? *a : *b);
        done = true;
    });
    auto out = std::make_unique<MusicStyle>();
    int torn = 0;
    while (!done) {
        GetWorkingStyle(*out);
        // Everything but the key (written by the key set-up) is one fill byte.
        std::uint8_t first = Byte(*out, 0);
        // Probing the first byte, the last and the one at 10000 spans the record; a copy taken
        // while a write is half done would mix 0x11 and 0x22 among them.
        if (Byte(*out, sizeof(MusicStyle) - 1) != first || Byte(*out, 10000) != first) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}
